/*
 * Writes one recording file. Prepare opens an unnamed file in the directory, or claims a name at
 * once where the file system cannot make one. WriteHeader puts the header at offset 0. WriteFrame
 * appends frames, reusing each head's StreamType as a 32-bit offset to the latest key frame.
 * Publish gives an unnamed file a free name, and Close stamps the final length into the header. An
 * exclusive flock is held on the descriptor, and a file that was never named is gone once Close
 * runs.
 */
#include "class_RecFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

namespace vz {

namespace {

// Names tried after the plain one: stem-1 .. stem-9999.
constexpr int kMaxNameSuffix = 9999;

// Writes all n bytes at offset at, retrying on EINTR and continuing after short writes; a
// zero-byte or failing write gives false.
bool PWriteAll(int fd, const void* data, std::size_t n, off_t at) {
  const auto* p = static_cast<const uint8_t*>(data);
  while (n > 0) {
    const ssize_t w = ::pwrite(fd, p, n, at);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= static_cast<std::size_t>(w);
    at += w;
  }
  return true;
}

}  // namespace

TRecFile::~TRecFile() {
  if (fd_ >= 0) ::close(fd_);
}

bool TRecFile::Prepare(const std::string& dir, const std::string& stem) {
  // An open file is never replaced.
  if (fd_ >= 0) return false;
  dir_ = dir;
  // dir_ ends in '/', so names are built by plain concatenation; an empty dir becomes '/'.
  if (dir_.empty() || dir_.back() != '/') dir_.push_back('/');
  stem_ = stem;
  path_.clear();
  pos_ = 0;
  // Until a key frame is written, frames link to the first frame offset.
  last_key_ = kRecFirstFrameOffset;
  key_written_ = false;
  // O_TMPFILE makes a file with no name in dir_; it appears only once Publish links it.
  int fd = ::open(dir_.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0644);
  if (fd < 0) {
    // A file system without unnamed files: the name is taken now.
    path_ = ClaimName(-1);
    if (path_.empty()) return false;
    fd = ::open(path_.c_str(), O_RDWR | O_CLOEXEC);
    // The claimed empty file is reopened for writing; if that fails, the claimed name is removed
    // again.
    if (fd < 0) {
      ::unlink(path_.c_str());
      path_.clear();
      return false;
    }
  }
  // A non-blocking exclusive lock; if it fails, the file is closed and any claimed name removed.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    if (!path_.empty()) ::unlink(path_.c_str());
    path_.clear();
    return false;
  }
  fd_ = fd;
  return true;
}

bool TRecFile::Publish() {
  if (fd_ < 0) return false;
  // A file named in Prepare already counts as published.
  if (!path_.empty()) return true;
  path_ = ClaimName(fd_);
  return !path_.empty();
}

// Tries stem.ext, then stem-1.ext up to stem-9999.ext. With fd -1 it creates an empty file
// exclusively; otherwise it hard-links the open unnamed file through /proc/self/fd. Only EEXIST
// moves on, so if stem.ext exists and stem-1.ext is free, the result is dir/stem-1.ext.
std::string TRecFile::ClaimName(int fd) {
  char proc[64];
  std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd);
  const std::string base = dir_ + stem_;
  for (int n = 0; n <= kMaxNameSuffix; ++n) {
    char tail[32];
    if (n == 0) {
      std::snprintf(tail, sizeof tail, ".%s", kRecFileExt);
    } else {
      std::snprintf(tail, sizeof tail, "-%d.%s", n, kRecFileExt);
    }
    const std::string name = base + tail;
    // A name too long for a path ends the search with no name.
    if (name.size() >= PATH_MAX) return std::string();
    if (fd < 0) {
      const int made = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
      if (made >= 0) {
        ::close(made);
        return name;
      }
    } else if (::linkat(AT_FDCWD, proc, AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      return name;
    }
    // Any error other than EEXIST, such as a missing directory, ends the search.
    if (errno != EEXIST) return std::string();
  }
  return std::string();
}

bool TRecFile::WriteHeader(const TRecFileHeader& header) {
  if (fd_ < 0 || !PWriteAll(fd_, &header, sizeof header, 0)) return false;
  // Frames start after the header, so the write position never falls below kRecHeaderSize.
  if (pos_ < kRecHeaderSize) pos_ = kRecHeaderSize;
  return ::lseek(fd_, static_cast<off_t>(pos_), SEEK_SET) >= 0;
}

// Takes over bytes appended to the file by another writer. pos_ moves to the end, and last_key is
// kept only if it lies between the first frame offset and that end.
void TRecFile::AdoptAppended(int64_t last_key) {
  if (fd_ < 0) return;
  const off_t end = ::lseek(fd_, 0, SEEK_END);
  if (end < 0 || static_cast<uint64_t>(end) <= pos_) return;
  pos_ = static_cast<uint64_t>(end);
  // The cache writes from a key frame on, so anything appended began with one.
  if (last_key >= static_cast<int64_t>(kRecFirstFrameOffset) && static_cast<uint64_t>(last_key) < pos_) {
    last_key_ = static_cast<uint64_t>(last_key);
    key_written_ = true;
  }
}

bool TRecFile::WriteFrame(const TFrameView& frame) {
  if (fd_ < 0) return false;
  const uint64_t p = pos_;
  const bool key = frame.Kind == TFrameKind::Video && frame.Head.IsIFrame != 0;
  uint64_t link = last_key_;
  // The first key frame links to itself; every other frame links to the latest key frame before
  // it. For example, the frame after a key frame at offset 1000 carries 1000.
  if (key && !key_written_) link = p;
  // Links are 32-bit: a file past 4 GiB would link wrongly, so it takes no
  // more frames.
  if (p + frame.FrameBytes > UINT32_MAX) return false;
  // The head is copied, so the caller's frame is not changed; the frame's bytes after
  // kFrameHeadSize are written from its own buffer.
  TAVFrameHead head = frame.Head;
  head.StreamType = static_cast<int32_t>(static_cast<uint32_t>(link));
  iovec parts[2];
  parts[0].iov_base = &head;
  parts[0].iov_len = sizeof head;
  parts[1].iov_base = const_cast<uint8_t*>(frame.Frame + kFrameHeadSize);
  parts[1].iov_len = frame.FrameBytes - kFrameHeadSize;
  std::size_t left = frame.FrameBytes;
  uint64_t at = p;
  int first = 0;
  while (left > 0) {
    const ssize_t w = ::pwritev(fd_, parts + first, 2 - first, static_cast<off_t>(at));
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      // Cut the partial frame off again; the file stays readable to here.
      if (::ftruncate(fd_, static_cast<off_t>(p)) != 0) {
        // Nothing better to do: readers stop at the last whole frame.
      }
      return false;
    }
    left -= static_cast<std::size_t>(w);
    at += static_cast<uint64_t>(w);
    std::size_t done = static_cast<std::size_t>(w);
    // After a short write, parts already fully written are skipped and the first unfinished one is
    // advanced. For example, 10 bytes into a 32-byte head leaves 22 of it to send.
    while (first < 2 && done >= parts[first].iov_len) {
      done -= parts[first].iov_len;
      ++first;
    }
    if (first < 2) {
      parts[first].iov_base = static_cast<uint8_t*>(parts[first].iov_base) + done;
      parts[first].iov_len -= done;
    }
  }
  // pos_ and the key link move only after the whole frame is in the file.
  pos_ = at;
  if (key) {
    last_key_ = p;
    key_written_ = true;
  }
  return true;
}

uint64_t TRecFile::Close(TRecFileHeader& header) {
  if (fd_ < 0) return 0;
  if (path_.empty()) {  // never named: nothing of it stays
    ::close(fd_);
    fd_ = -1;
    return 0;
  }
  struct stat st {};
  // The length is the file's real size, or pos_ when fstat fails, and it is stored in 32 bits in
  // the header.
  const uint64_t size = ::fstat(fd_, &st) == 0 ? static_cast<uint64_t>(st.st_size) : pos_;
  header.FileLen = static_cast<uint32_t>(size);
  // The header rewrite is not checked; the size is returned either way.
  PWriteAll(fd_, &header, sizeof header, 0);
  ::close(fd_);
  fd_ = -1;
  return size;
}

void TRecFile::RemoveClosed() {
  // Only a named file that is already closed is removed; path_ outlives Close so this still works
  // after it.
  if (fd_ < 0 && !path_.empty()) ::unlink(path_.c_str());
}

}  // namespace vz
