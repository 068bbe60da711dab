/*
 * Maps the shared block and fills its title and path fields. Each field is zeroed before the copy,
 * so a refused or shorter text leaves no bytes of the previous one behind.
 */
#include "AppShareBlock.h"

#include <cstring>

#include "LogWriter.h"

bool TAppShareBlock::Create(const std::string& name) {
  if (mem_.Create(name, kSize)) return true;
  vz::WriteLogF("Shared block %s cannot be created", name.c_str());
  return false;
}

bool TAppShareBlock::WriteField(size_t offset, std::string_view text, const char* what) {
  char* field = static_cast<char*>(mem_.Memory()) + offset;
  // A text must leave room for the terminating NUL, so 255 bytes fit and 256 do not; an embedded
  // NUL is refused because a reader would stop there.
  const bool fits = text.size() < kFieldBytes && text.find('\0') == std::string_view::npos;
  std::memset(field, 0, kFieldBytes);
  if (!fits) {
    vz::WriteLogF("Shared block: the %s (%zu bytes) does not fit %zu bytes; left empty", what, text.size(),
                  kFieldBytes - 1);
    return false;
  }
  std::memcpy(field, text.data(), text.size());
  return true;
}

bool TAppShareBlock::Write(std::string_view title, std::string_view exePath) {
  if (!Mapped()) return false;
  // Both fields are written even when the first one is refused.
  const bool titleOk = WriteField(kTitleOffset, title, "title");
  const bool pathOk = WriteField(kPathOffset, exePath, "executable path");
  return titleOk && pathOk;
}
