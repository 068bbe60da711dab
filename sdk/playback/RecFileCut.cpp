#include "RecFileCut.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "AVFrameHead.h"
#include "LogWriter.h"
#include "RecFileFormat.h"
#include "class_RecFileReader.h"

namespace vz {

namespace {

constexpr std::size_t kScanChunk = 64 * 1024;

bool IsKeyFrameHead(const uint8_t* p) {
  TAVFrameHead h;
  std::memcpy(&h, p, sizeof h);
  return h.Magic == kMarkerVideo && h.IsIFrame != 0 && h.Len > kFrameLenOverhead && h.Len <= kMaxUnitLength;
}

bool WriteAll(int fd, const uint8_t* data, std::size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, data, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    data += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

int64_t ScanForKey(TRecFileReader& reader, uint64_t from) {
  std::vector<uint8_t> buf(kScanChunk + kFrameHeadSize);
  uint64_t at = from;
  for (;;) {
    const std::size_t got = reader.ReadSome(at, buf.data(), buf.size());
    if (got < kFrameHeadSize) return -1;
    const std::size_t last = got - kFrameHeadSize;  // last offset with a whole head
    for (std::size_t i = 0; i <= last; ++i) {
      if (IsKeyFrameHead(buf.data() + i)) return static_cast<int64_t>(at + i);
    }
    at += last + 1;
  }
}

// A fresh file beside dest that becomes dest by rename; -1 on failure.
int CreateTempBeside(const std::string& dest, std::string& tempName) {
  const std::size_t slash = dest.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : dest.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? dest : dest.substr(slash + 1);
  std::string name = folder + "." + base + ".XXXXXX";
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return -1;
  ::fchmod(fd, 0644);
  tempName = name;
  return fd;
}

}  // namespace

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa {};
  struct stat sb {};
  if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

int64_t FindKeyFrameFrom(const std::string& path, uint64_t from) {
  TRecFileReader reader;
  if (!reader.Open(path)) return -1;
  return ScanForKey(reader, from);
}

bool CutRecFile(const std::string& source, const uint8_t* header, uint32_t from, uint32_t to,
                const std::string& dest, const std::function<void()>& betweenFrames) {
  if (header == nullptr || dest.empty() || from >= to) return false;
  TRecFileReader reader;
  if (!reader.Open(source)) return false;
  if (SameFile(source, dest)) {
    WriteLogF("SaveAs: %s is the file being cut, not overwritten", dest.c_str());
    return false;
  }
  const int64_t key = ScanForKey(reader, from);

  // The piece is written beside the destination and renamed over it only
  // when whole: a failure leaves an existing destination as it was.
  std::string temp;
  const int fd = CreateTempBeside(dest, temp);
  if (fd < 0) return false;
  // The header is the source's except for its length, which is the piece's
  // once it is whole (0, "still recording", until then): a piece that kept
  // the source's length would read as a damaged file.
  uint8_t piece[TRecFileReader::kHeaderBytes];
  std::memcpy(piece, header, sizeof piece);
  constexpr std::size_t kFileLenAt = offsetof(TRecFileHeader, FileLen);
  std::memset(piece + kFileLenAt, 0, sizeof(uint32_t));
  bool ok = WriteAll(fd, piece, sizeof piece);
  uint64_t written = sizeof piece;
  if (ok && key >= 0 && reader.Seek(static_cast<uint64_t>(key))) {
    std::vector<uint8_t> frame(static_cast<std::size_t>(kMaxUnitLength) + kUnitHeadSize);
    TFrameView view{};
    TRecFrame head{};
    const uint64_t shift = static_cast<uint64_t>(key) - kRecFirstFrameOffset;
    while (ok && reader.ReadFrame(frame.data(), frame.size(), head, view)) {
      // The frames move down by shift: their back-links move with them, so
      // that the piece plays backwards like any record file; a link to a
      // key frame before the piece becomes the piece's first frame.
      const uint64_t link = head.BackLink >= static_cast<uint64_t>(key) ? head.BackLink - shift : kRecFirstFrameOffset;
      SetFrameStreamType(frame.data(), static_cast<int32_t>(link));
      ok = WriteAll(fd, view.Frame, view.FrameBytes);
      written += view.FrameBytes;
      if (reader.Position() >= to) break;
      if (betweenFrames) betweenFrames();
    }
  }
  if (ok) {
    const uint32_t len = written > UINT32_MAX ? 0 : static_cast<uint32_t>(written);
    ok = ::pwrite(fd, &len, sizeof len, kFileLenAt) == static_cast<ssize_t>(sizeof len);
  }
  if (ok && ::fsync(fd) != 0) ok = false;
  if (::close(fd) != 0) ok = false;
  if (ok && ::rename(temp.c_str(), dest.c_str()) != 0) ok = false;
  if (!ok) std::remove(temp.c_str());
  return ok;
}

}  // namespace vz
