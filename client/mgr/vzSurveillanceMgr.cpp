// vzSurveillanceMgr: the client's companion. It keeps the selected storage
// roots from running full: whenever a root's free space falls below
// MinFreeSize it deletes that root's oldest recordings until MinDelSizeM has
// been freed (RecRecycler.h). The client starts it and ends it; it also runs
// alone.
//
// Settings: the thresholds and the selected slots come from the running
// client's shared disk table "/ts_RecDiskPkt" when it exists, else from the
// client's settings file; the storage roots always from the settings file
// (section "RecRoots"). The index is the program folder's "vzRecIdx/".
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "AppPaths.h"
#include "DiskTable.h"
#include "IniFile.h"
#include "LogWriter.h"
#include "RecRecycler.h"
#include "SingleInstance.h"

namespace {

constexpr const char* kUsage =
    "Usage: vzSurveillanceMgr [options]\n"
    "Deletes the oldest recordings of a storage root whose free space is below\n"
    "MinFreeSize, until MinDelSizeM has been freed.\n"
    "  --once            one pass, then end\n"
    "  --dry-run         list what would be deleted; delete nothing (implies --once)\n"
    "  --home DIR        the client's program folder (default: this program's folder)\n"
    "  --settings FILE   the client's settings file (default: vzSurveillance.ini in it)\n"
    "  --interval SEC    seconds between passes (default 60)\n"
    "  --table NAME      the client's shared disk table (default /ts_RecDiskPkt)\n"
    "  --help            this text\n";

struct TArgs {
  bool Once = false, DryRun = false;
  std::string Home, Settings, Table = "/ts_RecDiskPkt";
  int Interval = 60;
};

bool ParseArgs(int argc, char** argv, TArgs& a) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--once") {
      a.Once = true;
    } else if (arg == "--dry-run") {
      a.DryRun = a.Once = true;
    } else if (arg == "--home" && hasValue) {
      a.Home = argv[++i];
    } else if (arg == "--settings" && hasValue) {
      a.Settings = argv[++i];
    } else if (arg == "--table" && hasValue) {
      a.Table = argv[++i];
    } else if (arg == "--interval" && hasValue) {
      char* end = nullptr;
      const long v = std::strtol(argv[++i], &end, 10);
      if (end == nullptr || *end != 0 || v < 1 || v > 86400) return false;
      a.Interval = static_cast<int>(v);
    } else {
      return false;
    }
  }
  return true;
}

// The running client's table, when there is one.
bool ReadSharedTable(const std::string& name, TRecyclerConfig& c) {
  const int fd = shm_open(name.c_str(), O_RDONLY | O_CLOEXEC, 0);
  if (fd < 0) return false;
  void* p = mmap(nullptr, TDiskTable::kSize, PROT_READ, MAP_SHARED, fd, 0);
  ::close(fd);
  if (p == MAP_FAILED) return false;
  alignas(4) uint8_t copy[TDiskTable::kSize];
  std::memcpy(copy, p, sizeof copy);
  munmap(p, TDiskTable::kSize);
  const TDiskTable t(copy);
  char letters[TDiskTable::kSlotCount + 1];
  t.SelectedLetters(letters);
  c.MinFreeSize = t.MinFreeSize();
  c.MinDelSizeM = t.MinDelSizeM();
  c.Selected = letters;
  return true;
}

TRecyclerConfig LoadConfig(const TArgs& a) {
  TRecyclerConfig c;
  std::string home = a.Home.empty() ? vz::AppFolder() : a.Home;
  if (!home.empty() && home.back() != '/') home += '/';
  const std::string settings = a.Settings.empty() ? home + "vzSurveillance.ini" : a.Settings;
  TIniFile ini;
  ini.Load(settings);
  c.Roots.Load(ini);
  c.IndexFolder = home + "vzRecIdx/";
  if (!ReadSharedTable(a.Table, c)) {
    c.MinFreeSize = static_cast<int32_t>(ini.ReadInteger("SysParam", "MinFreeSize", 3000));
    c.MinDelSizeM = static_cast<int32_t>(ini.ReadInteger("SysParam", "MinDelSizeM", 3000));
    alignas(4) uint8_t bytes[TDiskTable::kSize] = {};
    TDiskTable t(bytes);
    t.SelectFromLetters(ini.ReadString("SysParam", "RecDisk", "C").c_str());
    char letters[TDiskTable::kSlotCount + 1];
    t.SelectedLetters(letters);
    c.Selected = letters;
  }
  c.DryRun = a.DryRun;
  c.Log = [](const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
    vz::WriteLog(line);
  };
  return c;
}

}  // namespace

int main(int argc, char** argv) {
  TArgs args;
  if (argc > 1 && std::string_view(argv[1]) == "--help") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (!ParseArgs(argc, argv, args)) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  if (args.Once) {
    RecycleOnce(LoadConfig(args));
    return 0;
  }
  // One copy per user; the client asks this claim whether one runs.
  if (!vz::SingleInstance()) return 0;
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTERM);
  sigaddset(&stop, SIGINT);
  sigprocmask(SIG_BLOCK, &stop, nullptr);
  for (;;) {
    // Settings and roots are read again each pass: the operator may have changed them.
    RecycleOnce(LoadConfig(args));
    const timespec wait{args.Interval, 0};
    const int sig = sigtimedwait(&stop, nullptr, &wait);
    if (sig == SIGTERM || sig == SIGINT) return 0;
  }
}
