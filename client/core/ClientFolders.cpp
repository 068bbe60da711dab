/*
 * Builds the log and snapshot folder paths by appending a subfolder to AppFolder().
 */
#include "ClientFolders.h"

#include "AppPaths.h"

namespace vz {

std::string ClientLogFolder() { return AppFolder() + "vzLog/"; }

std::string DefaultSnapshotFolder() { return AppFolder() + "vzSnapshot/"; }

}  // namespace vz
