/*
 * Builds the command packets for searching, opening, starting and steering the device's
 * recordings, and reads the search and open replies, always at the fixed rrec offsets inside one
 * packet. Builders start from NewPkt and fill fields with the PktPut helpers, assigning the
 * caller's packet only once every field fits. Parsers check the command code before reading. The
 * two download helpers turn a device path into a local file name and an HTTP address. No state is
 * shared between the functions.
 */
#include "vz_remoterec.h"

#include <cstring>

namespace vz {

namespace {

// memcpy allows any alignment of off; the value keeps the host's byte order.
uint32_t GetU32At(const uint8_t* p, std::size_t off) {
  uint32_t v = 0;
  std::memcpy(&v, p + off, sizeof v);
  return v;
}

// Stops at the first NUL or after size bytes, so a 64-byte name without a terminator is kept
// whole, and "a\0b" reads as "a".
std::string FieldText(const uint8_t* p, std::size_t size) {
  std::size_t n = 0;
  while (n < size && p[n] != 0) ++n;
  return std::string(reinterpret_cast<const char*>(p), n);
}

// A name holding a NUL would be cut there by the receiver, so another file would be named; such
// names are refused. On any failure out stays untouched because the packet is built in p.
bool BuildNamed(uint32_t cmd, std::string_view fileName, TCmdPkt& out) {
  if (fileName.empty() || fileName.size() > rrec::kEntryNameSize) return false;
  if (fileName.find('\0') != std::string_view::npos) return false;
  TCmdPkt p = NewPkt(cmd);
  if (!PktPutStr(p, rrec::kName, rrec::kEntryNameSize, fileName)) return false;
  out = p;
  return true;
}

bool Unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

bool HostChar(unsigned char c) { return Unreserved(c) || c == ':' || c == '[' || c == ']'; }

}  // namespace

// The start and end seconds are not compared; a start after the end is sent as given.
bool BuildRemoteSearch(std::string_view host, uint32_t startSeconds, uint32_t endSeconds, TCmdPkt& out) {
  TCmdPkt p = NewPkt(kCmdRemoteSearch);
  if (!PktPutStr(p, rrec::kSearchHost, rrec::kSearchHostSize, host)) return false;
  PktPutU8(p, rrec::kSearchChannel, 0);
  PktPutU8(p, rrec::kSearchRecType, 1);
  PktPutU32(p, rrec::kSearchStart, startSeconds);
  PktPutU32(p, rrec::kSearchEnd, endSeconds);
  out = p;
  return true;
}

bool BuildRemoteOpen(std::string_view fileName, TCmdPkt& out) {
  return BuildNamed(kCmdRemoteOpen, fileName, out);
}

bool BuildRemotePlayStart(std::string_view fileName, TCmdPkt& out) {
  return BuildNamed(kCmdRemotePlayStart, fileName, out);
}

void BuildRemotePlayCtrl(uint32_t state, uint32_t speed, uint32_t position, TCmdPkt& out) {
  out = NewPkt(kCmdRemotePlayCtrl);
  PktPutU32(out, rrec::kCtrlState, state);
  PktPutU32(out, rrec::kCtrlSpeed, speed);
  PktPutU32(out, rrec::kCtrlPosition, position);
}

// The four bytes between the 64-byte name and the start time (offsets 64 to 67) are not read.
bool ParseRemoteRecEntry(const uint8_t* data, std::size_t size, TRemoteRecEntry& out) {
  if (data == nullptr || size < rrec::kEntrySize) return false;
  out.FileName = FieldText(data + rrec::kEntryName, rrec::kEntryNameSize);
  out.StartTime = GetU32At(data, rrec::kEntryStart);
  out.EndTime = GetU32At(data, rrec::kEntryEnd);
  out.FileSize = GetU32At(data, rrec::kEntryFileSize);
  return true;
}

// out is reset first, so every status other than Ok leaves Total 0 and no entries.
TSearchReplyStatus ParseSearchReply(const TCmdPkt& p, TSearchReplyPkt& out) {
  out = TSearchReplyPkt{};
  if (p.Head.Cmd != kCmdRemoteSearch) return TSearchReplyStatus::WrongCode;
  if (p.Result != 1) return TSearchReplyStatus::Refused;
  out.Total = PktGetU32(p, rrec::kReplyTotal);
  const uint32_t count = PktGetU32(p, rrec::kReplyCount);
  if (count > rrec::kEntriesPerPkt) return TSearchReplyStatus::BadCount;
  out.Entries.resize(count);
  const uint8_t* bytes = PktBytes(p);
  for (uint32_t i = 0; i < count; ++i) {
    // Entry i starts at 32 + 80 * i; with count at most 17 the last one ends at 1392, inside the
    // packet by the static_assert, so the parse below always gets its 80 bytes.
    const std::size_t at = rrec::kReplyEntries + i * rrec::kEntrySize;
    ParseRemoteRecEntry(bytes + at, kPktSize - at, out.Entries[i]);
  }
  return TSearchReplyStatus::Ok;
}

// Only the command code is checked; the result is whatever PktGetBytes reports for the 256 bytes
// at offset 24.
bool ParseRemoteOpenReply(const TCmdPkt& p, uint8_t (&header)[rrec::kRecHeaderBytes]) {
  if (p.Head.Cmd != kCmdRemoteOpen) return false;
  return PktGetBytes(p, rrec::kOpenReplyHeader, header, sizeof header);
}

bool RemoteDownloadName(std::string_view remoteName, std::string& out) {
  std::string name;
  // "/mnt/rec/a.dat" gives "_mnt_rec_a.dat", "rec/a.dat" gives "a.dat", and "rec/" gives an empty
  // name, which is refused below.
  if (!remoteName.empty() && remoteName.front() == '/') {
    name.assign(remoteName);
    for (char& c : name) {
      if (c == '/') c = '_';
    }
  } else {
    const std::size_t slash = remoteName.rfind('/');
    name.assign(slash == std::string_view::npos ? remoteName : remoteName.substr(slash + 1));
  }
  for (char& c : name) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) c = '_';
  }
  if (name.empty() || name == "." || name == ".." || name.size() > kDownloadNameMax) return false;
  out = std::move(name);
  return true;
}

std::string RemoteDownloadUrl(std::string_view host, int port, std::string_view remoteName) {
  if (host.empty() || port < 1 || port > 65535) return {};
  for (const char c : host) {
    if (!HostChar(static_cast<unsigned char>(c))) return {};
  }
  std::string url = "http://";
  url.append(host).append(":").append(std::to_string(port));
  if (remoteName.empty() || remoteName.front() != '/') url.push_back('/');
  static const char kHex[] = "0123456789ABCDEF";
  for (const char c : remoteName) {
    const auto u = static_cast<unsigned char>(c);
    if (Unreserved(u) || u == '/') {
      url.push_back(c);
    } else {
      url.push_back('%');
      // High nibble first: byte 0xE9 becomes "%E9".
      url.push_back(kHex[u >> 4]);
      url.push_back(kHex[u & 15]);
    }
  }
  return url;
}

}  // namespace vz
