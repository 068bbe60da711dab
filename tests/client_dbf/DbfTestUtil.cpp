/*
 * Helpers that build expected file bytes for checks by offset: NUL padding, whole 112-byte log
 * records and permission bits, with DT going through the store's local date encoder.
 */
#include "DbfTestUtil.h"

#include <sys/stat.h>

namespace dbftest {

std::string Field(const std::string& bytes, size_t offset, size_t size) {
  if (offset >= bytes.size()) return "";
  return bytes.substr(offset, size);
}

std::string Padded(const std::string& value, size_t size) {
  std::string out = value.substr(0, size);
  out.resize(size, '\0');
  return out;
}

std::string RecordBytes(int32_t kind, double time, const std::string& user, const std::string& text) {
  std::string out(112, '\0');
  std::memcpy(out.data(), &kind, 4);
  std::memcpy(out.data() + 4, &time, 8);
  out.replace(12, 20, Padded(user, 20));
  out.replace(32, 80, Padded(text, 80));
  return out;
}

unsigned ModeOf(const std::string& path) {
  struct stat st {};
  // 0xFFFF marks a path stat cannot read, never a real mode after the 07777 mask.
  if (::stat(path.c_str(), &st) != 0) return 0xFFFF;
  return st.st_mode & 07777;
}

double DT(int y, int mo, int d, int h, int mi, int s, int ms) { return vz::EncodeLocalDateTime(y, mo, d, h, mi, s, ms); }

}  // namespace dbftest
