#pragma once
// The record file the program may be given as its argument (the desktop
// opens record files with it): only an existing regular file whose name
// ends in ".av" is taken, so a typing error or a folder never reaches the
// file player.
#include <string>

namespace vz {

// True when arg names an existing regular file (links followed) ending in
// ".av" (any case); otherwise false with the reason in error.
bool CheckRecordFileArg(const std::string& arg, std::string& error);

}  // namespace vz
