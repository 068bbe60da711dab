/*
 * Provides small file and folder helpers built on POSIX calls and std::filesystem, plus a
 * table-driven CRC-32. MakeCrcTables builds eight lookup tables at compile time. Crc32 uses them
 * to consume eight bytes per step, and FileCRC32 feeds a file through it in 64 KiB chunks.
 * WriteFileAtomic writes a uniquely named temporary file, flushes it and renames it over the
 * target.
 */
#include "FileUtils.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>

namespace vz {
namespace {

// Eight tables for "slicing by 8": table k advances a byte that sits k
// bytes before the end of an 8-byte block, so one block costs 8 look-ups
// and no serial dependency between its bytes.
using CrcTables = std::array<std::array<uint32_t, 256>, 8>;

constexpr CrcTables MakeCrcTables() {
  CrcTables t{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    // Table 0 is the classic byte table: each entry is the remainder of byte i after eight
    // reflected shift steps.
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    t[0][i] = c;
  }
  for (uint32_t i = 0; i < 256; ++i) {
    // Table k is table k-1 advanced by one more zero byte, so t[k][i] accounts for byte i followed
    // by k bytes.
    for (size_t k = 1; k < 8; ++k) t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
  }
  return t;
}

constexpr CrcTables kCrc = MakeCrcTables();

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

bool ForceDir(const std::string& path) {
  if (path.empty()) return true;
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  // Errors from create_directories are ignored; the result is whether a folder now stands there,
  // so an existing one counts as success.
  return std::filesystem::is_directory(path, ec);
}

uint64_t FileSizeOf(const std::string& path) {
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
  return static_cast<uint64_t>(st.st_size);
}

bool FileExists(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirExists(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string WithTrailingSlash(std::string path) {
  if (!path.empty() && path.back() != '/') path += '/';
  return path;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

uint32_t Crc32(const void* data, size_t length, uint32_t crc) {
  const auto* p = static_cast<const uint8_t*>(data);
  // Complementing on entry and exit lets a previous result be passed back in; a crc of 0 starts
  // the register at 0xFFFFFFFF.
  uint32_t c = ~crc;
  for (; length >= 8; p += 8, length -= 8) {
    // Bytes are combined explicitly, so the result does not depend on the
    // machine's byte order.
    const uint32_t lo = c ^ (uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24);
    const uint32_t hi = uint32_t{p[4]} | uint32_t{p[5]} << 8 | uint32_t{p[6]} << 16 | uint32_t{p[7]} << 24;
    // Byte p[0] has seven bytes after it in the block, so it uses table 7; p[7] uses table 0.
    c = kCrc[7][lo & 0xFF] ^ kCrc[6][(lo >> 8) & 0xFF] ^ kCrc[5][(lo >> 16) & 0xFF] ^ kCrc[4][lo >> 24] ^
        kCrc[3][hi & 0xFF] ^ kCrc[2][(hi >> 8) & 0xFF] ^ kCrc[1][(hi >> 16) & 0xFF] ^ kCrc[0][hi >> 24];
  }
  for (; length > 0; ++p, --length) c = kCrc[0][(c ^ *p) & 0xFF] ^ (c >> 8);
  return ~c;
}

uint32_t FileCRC32(const std::string& path) {
  if (!FileExists(path)) return 0;
  std::unique_ptr<std::FILE, FileCloser> in(std::fopen(path.c_str(), "rb"));
  if (!in) return 0;
  uint8_t buffer[64 * 1024];
  uint32_t crc = 0;
  for (;;) {
    const size_t got = std::fread(buffer, 1, sizeof buffer, in.get());
    crc = Crc32(buffer, got, crc);
    // A short read ends the loop at end of file or on error, and ferror below tells the two apart.
    // An empty file also yields 0.
    if (got < sizeof buffer) break;
  }
  return std::ferror(in.get()) ? 0 : crc;
}

bool WriteFileAtomic(const std::string& path, std::string_view bytes, unsigned mode) {
  static std::atomic<unsigned> counter{0};
  if (path.empty()) return false;
  const std::string temp =
      path + ".tmp" + std::to_string(::getpid()) + "_" + std::to_string(counter.fetch_add(1));
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode));
  if (fd < 0) return false;
  bool ok = true;
  size_t done = 0;
  while (ok && done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<size_t>(n);
  }
  // Data is flushed before the rename. Both steps run even after an earlier failure, so the
  // descriptor is always closed.
  ok = ::fsync(fd) == 0 && ok;
  ok = ::close(fd) == 0 && ok;
  if (ok) ok = ::rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) ::unlink(temp.c_str());
  return ok;
}

}  // namespace vz
