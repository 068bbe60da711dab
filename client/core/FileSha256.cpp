/*
 * Computes a file's SHA-256 with libavutil, reading the file in 1 MiB blocks, and writes a
 * sha256sum-style line beside it. TFd closes a descriptor on every return path, and TShaFree
 * releases the hash context.
 */
#include "FileSha256.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

extern "C" {
#include <libavutil/mem.h>
#include <libavutil/sha.h>
}

namespace vz {

namespace {

struct TShaFree {
  void operator()(AVSHA* s) const { av_free(s); }
};

struct TFd {
  int fd;
  ~TFd() {
    if (fd >= 0) ::close(fd);
  }
};

bool WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A write of 0 bytes counts as failure, so a target that accepts nothing cannot loop forever.
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

std::string FileSha256(const std::string& path) {
  TFd in{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
  if (in.fd < 0) return {};
  std::unique_ptr<AVSHA, TShaFree> sha(av_sha_alloc());
  if (!sha || av_sha_init(sha.get(), 256) < 0) return {};
  std::vector<uint8_t> buf(1 << 20);
  for (;;) {
    const ssize_t n = ::read(in.fd, buf.data(), buf.size());
    // A read interrupted by a signal is retried. Any other read error gives an empty result rather
    // than the hash of part of the file.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return {};
    if (n == 0) break;
    av_sha_update(sha.get(), buf.data(), static_cast<std::size_t>(n));
  }
  uint8_t digest[32];
  av_sha_final(sha.get(), digest);
  static const char kHex[] = "0123456789abcdef";
  std::string hex;
  for (uint8_t b : digest) {
    hex += kHex[b >> 4];
    hex += kHex[b & 15];
  }
  return hex;
}

std::string WriteSha256File(const std::string& path) {
  const std::string hex = FileSha256(path);
  if (hex.empty()) return {};
  const std::size_t slash = path.rfind('/');
  // Only the file's name goes into the line, so "sha256sum -c" must run in the file's folder.
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::string sum = path + ".sha256";
  const std::string tmp = sum + ".part";
  bool ok = false;
  {
    TFd out{::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644)};
    // The block closes the descriptor before the rename. fsync puts the line on disk first, so the
    // renamed file is never empty or partial.
    ok = out.fd >= 0 && WriteAll(out.fd, hex + "  " + name + "\n") && ::fsync(out.fd) == 0;
  }
  if (ok) ok = std::rename(tmp.c_str(), sum.c_str()) == 0;
  if (!ok) {
    std::remove(tmp.c_str());
    return {};
  }
  return sum;
}

}  // namespace vz
