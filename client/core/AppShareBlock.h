#pragma once
// The client's 516-byte shared memory block, mapped for the program's life,
// through which programs of ours (the companion manager) learn the running
// client's title and executable path:
//   bytes 0..255    application title, NUL-terminated UTF-8
//   bytes 256..511  executable's full path, NUL-terminated
//   bytes 512..515  never written
// Both texts are written at every language change. A text that does not fit
// its 255 bytes is refused with a log line and its field left empty: a cut
// path would name another file.
//
// Main thread only; readers in other processes read without a lock.
#include <cstddef>
#include <string>
#include <string_view>

#include "ShareMem.h"

class TAppShareBlock {
 public:
  static constexpr const char* kName = "/855852422";
  static constexpr size_t kSize = 516;
  static constexpr size_t kTitleOffset = 0;
  static constexpr size_t kPathOffset = 256;
  static constexpr size_t kFieldBytes = 256;

  // Creates (or opens) and maps the block; false with a log line on failure,
  // the program then runs without it.
  bool Create(const std::string& name = kName);
  void Destroy() { mem_.Destroy(); }
  bool Mapped() const { return mem_.Memory() != nullptr; }
  // Writes both fields; false when unmapped or a text was refused.
  bool Write(std::string_view title, std::string_view exePath);

 private:
  bool WriteField(size_t offset, std::string_view text, const char* what);

  TShareMem mem_;
};
