// Record files from outside into the exports: any bytes as a record file
// must give an AVI, a range export or a clear failure, never a crash or a
// read beyond the data.
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "class_AviConvert.h"
#include "class_RangeExport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string dir = [] {
    char tmpl[] = "/tmp/vz_export_fuzz_XXXXXX";
    const char* d = ::mkdtemp(tmpl);
    return std::string(d != nullptr ? d : "/tmp");
  }();
  const std::string src = dir + "/in.av";
  FILE* f = std::fopen(src.c_str(), "wb");
  if (f == nullptr) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  std::atomic<bool> cancel{false};
  vz::TAviConvert avi;
  avi.Convert(src, dir + "/out.avi", cancel);
  vz::TRangeExport range;
  range.Export({"cam", {src}}, 0, 4102444800, vz::TRangeFormat::Mkv, dir + "/out.mkv", cancel);
  std::remove((dir + "/out.avi").c_str());
  std::remove((dir + "/out.mkv").c_str());
  std::remove((dir + "/out.mkv.sha256").c_str());
  return 0;
}
