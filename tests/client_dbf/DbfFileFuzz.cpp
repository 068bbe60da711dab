// The user file and the day files come from disk and may hold anything: the
// same bytes as "db.dat" and as a day file must give a valid user block, a
// bounded newest-first search result and appends at record boundaries.
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "class_Dbf.h"

namespace {

// One scratch folder for the whole run, removed at exit.
struct Scratch {
  std::string folder;
  Scratch() {
    std::string pattern = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/dbf_fuzz_XXXXXX";
    if (!::mkdtemp(pattern.data())) std::abort();
    folder = pattern + "/";
  }
  ~Scratch() {
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
};

const std::string& Folder() {
  static const Scratch scratch;
  return scratch.folder;
}

void Write(const std::string& path, const uint8_t* data, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string folder = Folder();
  const std::string logFolder = folder + "vzLog/";
  const double day = vz::EncodeLocalDateTime(2026, 1, 2);
  Write(folder + "db.dat", data, size);
  TDbf dbf(folder, logFolder, [day] { return day + 0.5; });
  const TUserBlock users = dbf.Users();
  if (users.Count < 1 || users.Count > TUserBlock::kMaxUsers) std::abort();
  int32_t group, authority;
  if (dbf.CheckUser("", "", group, authority)) std::abort();

  Write(logFolder + "20260102.log", data, size);
  TLogLst found;
  dbf.SearchLog(found, 0, INFINITY, -INFINITY);
  if (found.Count() > TDbf::kMaxSearchResults) std::abort();
  for (int i = 1; i < found.Count(); ++i) {
    if (!(found.Get(i - 1)->Time >= found.Get(i)->Time)) std::abort();
  }
  for (int i = 0; i < found.Count(); ++i) {
    if (found.Get(i)->UserNameView().size() > 20 || found.Get(i)->TextView().size() > 80) std::abort();
  }
  if (!dbf.WriteLog(1, "fuzz", "append")) std::abort();
  std::ifstream in(logFolder + "20260102.log", std::ios::binary | std::ios::ate);
  if (static_cast<uint64_t>(in.tellg()) % 112 != 0) std::abort();
  return 0;
}
