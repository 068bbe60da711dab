#pragma once
// The client's folders below its program folder (vz::AppFolder()).
//
// Drive-letter defaults ("d:\ when it exists, else c:\") have no meaning on
// Linux: the operation log and the default snapshot folder live in the
// program's folder, where an operator of a portable copy or a test finds them
// beside the settings. Every folder returned ends with "/".
#include <string>

namespace vz {

// The operation log's day files: AppFolder() + "vzLog/".
std::string ClientLogFolder();
// The default folder of live snapshots: AppFolder() + "vzSnapshot/".
std::string DefaultSnapshotFolder();

}  // namespace vz
