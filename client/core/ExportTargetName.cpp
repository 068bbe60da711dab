/*
 * Turns source paths into flat, bounded export file names, and gives repeated names a numbered
 * suffix so that the targets of one batch stay distinct. ExportTargets calls ExportFileName for
 * each source, then joins the picked name to the folder with JoinPath.
 */
#include "ExportTargetName.h"

#include <set>

namespace vz {

namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\' || c == ':'; }

// Cuts text to at most max bytes from its end, never inside a UTF-8 sequence.
std::string KeepTail(const std::string& text, std::size_t max) {
  if (text.size() <= max) return text;
  std::size_t from = text.size() - max;
  while (from < text.size() && (static_cast<unsigned char>(text[from]) & 0xC0) == 0x80) ++from;
  return text.substr(from);
}

}  // namespace

std::string ExportFileName(std::string_view source, std::string_view ext) {
  // The extension of the last path component only.
  std::size_t last = 0;
  for (std::size_t i = 0; i < source.size(); ++i) {
    if (IsSeparator(source[i])) last = i + 1;
  }
  const std::size_t dot = source.rfind('.');
  // A dot that begins the last component is not taken as an extension: "/a/.x" flattens to "a_.x"
  // before ext is added.
  if (dot != std::string_view::npos && dot > last) source = source.substr(0, dot);

  std::string flat;
  flat.reserve(source.size());
  for (std::size_t i = 0; i < source.size(); ++i) {
    const char c = source[i];
    const unsigned char u = static_cast<unsigned char>(c);
    if (c == ':' && i + 1 < source.size() && (source[i + 1] == '/' || source[i + 1] == '\\')) {
      flat += '_';  // "D:\" and "C:/" give one "_", as a drive letter does
      ++i;
    } else if (IsSeparator(c) || u < 0x20 || u == 0x7F) {
      flat += '_';
    } else {
      flat += c;
    }
  }
  std::size_t start = 0;
  while (start < flat.size() && (flat[start] == '_' || flat[start] == '.')) ++start;
  // Leading "_" and "." are dropped before the cut, so "C:\rec\a.av" becomes "C_rec_a". A source
  // with nothing else left falls back to "export".
  flat = KeepTail(flat.substr(start), kExportNameMaxBytes);
  if (flat.empty()) flat = "export";
  return flat + std::string(ext);
}

std::vector<std::string> ExportTargets(const std::vector<std::string>& sources, const std::string& folder,
                                       std::string_view ext) {
  std::vector<std::string> out;
  std::set<std::string> taken;
  out.reserve(sources.size());
  for (const std::string& s : sources) {
    const std::string name = ExportFileName(s, ext);
    std::string pick = name;
    const std::string stem = name.substr(0, name.size() - ext.size());
    // Suffixes count up from 2 until the name is free among this call's picks: three "a.av"
    // sources give "a.avi", "a (2).avi" and "a (3).avi".
    for (int n = 2; taken.count(pick) != 0; ++n) pick = stem + " (" + std::to_string(n) + ")" + std::string(ext);
    taken.insert(pick);
    out.push_back(JoinPath(folder, pick));
  }
  return out;
}

std::string JoinPath(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  // A trailing "/" on folder is not doubled.
  if (folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

}  // namespace vz
