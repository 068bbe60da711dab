// Index files come from disk and may hold anything: reading and searching
// them must never fault.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "RecIdx.h"
#include "RecIdxSearch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string folder = [] {
    const std::string f = (std::filesystem::temp_directory_path() / ("vz_recidx_fuzz_" + std::to_string(getpid()))).string();
    std::filesystem::create_directories(f);
    return f + "/";
  }();
  const std::string file = folder + "20260310.idx";
  FILE* f = std::fopen(file.c_str(), "wb");
  if (f == nullptr) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  for (const auto& r : ReadAllRecIdx(file)) {
    uint8_t back[kRecIdxSize];
    (void)PackRecIdx(r.Rec, back);
  }
  TRecSearchQuery q;
  q.DevIP = "";
  q.From = 0;
  q.To = 1e6;
  const auto resolve = [](const std::string& s) { return "/nonexistent/" + s; };
  (void)SearchRecIdx(folder, file, q, resolve, 46000.0);
  // An asked address, as long as the field allows: compared in place.
  q.DevIP = std::string(kRecIdxIPBytes, '1');
  (void)SearchRecIdx(folder, "", q, resolve, 46000.0);
  return 0;
}
