#pragma once
// Target names of exports. A source path becomes one flat file name inside
// the chosen folder: every folder separator (and a drive colon) turns into
// "_", so "/mnt/rec/192.168.1.10_7000/20240102_130405_0.av" exported to AVI
// is "mnt_rec_192.168.1.10_7000_20240102_130405_0.avi". The name is built
// from text we do not control (paths from the index), so it never holds a
// separator or a control byte, never starts with a dot, and is cut to fit a
// file name.
#include <string>
#include <string_view>
#include <vector>

namespace vz {

// Longest name part kept in front of the extension and a "(N)" suffix.
constexpr std::size_t kExportNameMaxBytes = 200;

// The flat name of source with its extension replaced by ext (".avi").
std::string ExportFileName(std::string_view source, std::string_view ext);
// The targets of a list of sources in folder, in order. Two sources whose
// flat names are equal would overwrite each other's export: the second and
// later get " (2)", " (3)" ... in front of the extension.
std::vector<std::string> ExportTargets(const std::vector<std::string>& sources, const std::string& folder,
                                       std::string_view ext);
// folder and name joined by one "/".
std::string JoinPath(const std::string& folder, const std::string& name);

}  // namespace vz
