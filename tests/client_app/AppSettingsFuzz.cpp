// Any settings file loads into values inside their ranges; what Save
// settings writes loads back to the same values.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "AppSettings.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

void CheckRanges(const TAppSettings& s) {
  Check(s.Reboot.W <= 12 && s.Reboot.start_h <= 23 && s.Reboot.start_m <= 59);
  Check(s.DDrawMode >= 0 && s.DDrawMode <= 1);
  Check(s.AlmSoundPriority >= 0 && s.AlmSoundPriority <= 2);
  Check(s.RecTimeLenAlm >= 1 && s.RecTimeLenNml >= 1 && s.MinFreeSize >= 0 && s.MinDelSizeM >= 0);
  Check(s.NVRActiveDelay != 0);
  Check(NormalizeRecDisk(s.RecDisk) == s.RecDisk);
  Check(!s.CycleInterval.empty() && s.CycleInterval.find_first_not_of("0123456789") == std::string::npos);
}

// A folder of this process, removed at exit; log lines of the code under
// test go there too. Never freed, so the exit handler can still use it.
const std::string& Folder() {
  static const std::string* folder = [] {
    const char* tmp = std::getenv("TMPDIR");
    std::string f = std::string(tmp && *tmp ? tmp : "/tmp") + "/vz_app_settings_fuzz_" + std::to_string(::getpid()) + "/";
    std::filesystem::create_directories(f);
    ::setenv("VZ_HOME", f.c_str(), 1);
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(Folder(), ec);
    });
    return new std::string(f);
  }();
  return *folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string ini = Folder() + "vzSurveillance.ini";
  {
    std::ofstream out(ini, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  const TAppSettingsDefaults defaults{Folder(), Folder() + "vzSnapshot/"};
  TAppSettings first;
  LoadAppSettings(ini, defaults, first);
  CheckRanges(first);
  Check(SaveAppSettings(ini, first));
  TAppSettings second;
  Check(LoadAppSettings(ini, defaults, second) == TSettingsFile::Read);
  Check(second.Reboot.Pack() == first.Reboot.Pack() && second.DDrawMode == first.DDrawMode &&
        second.AlmSoundPriority == first.AlmSoundPriority && second.RecDisk == first.RecDisk &&
        second.RecTimeLenAlm == first.RecTimeLenAlm && second.RecTimeLenNml == first.RecTimeLenNml &&
        second.IsRunAutoLogin == first.IsRunAutoLogin && second.NVRActiveDelay == first.NVRActiveDelay &&
        second.MinFreeSize == first.MinFreeSize && second.CycleInterval == first.CycleInterval);
  return 0;
}
