#pragma once
// The alarm sounds the program ships. An installed program keeps them
// read-only under share/vzSurveillance/Sound; the settings look for them in
// the program's folder ("Sound/"), so the first start copies each one the
// folder lacks (nothing is overwritten: an operator's own sound stays).
#include <string>

namespace vz {

// Copies every regular "*.wav" file of from (at most kMaxWavFileBytes, no
// link followed out of the folder) that to lacks; to is created. The number copied.
int CopyMissingSounds(const std::string& from, const std::string& to);
// The shipped folder of an installed program: <exe folder>/../share/<name>/Sound.
std::string ShippedSoundFolder(const std::string& exePath, const std::string& exeBaseName);

}  // namespace vz
