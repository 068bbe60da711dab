#pragma once
// Remote recordings: the device keeps record files of its own and lists,
// opens and streams them on a command connection of the remote-playback
// windows (codes 5 search, 6 open, 3 start sending, 12 play control), and
// serves them for download on its web server.
//
// Pure builders and parsers, no I/O. Replies are untrusted: a search reply
// is read only within its own packet (at most 17 entries of 80 bytes fit
// behind the 32 bytes of head and counters), and names from the device are
// never used as paths as they are (RemoteDownloadName).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "vz_protocol.h"

namespace vz {

namespace rrec {
// Search request (code 5).
constexpr std::size_t kSearchHost = 24;  // char[20]: the device's host as dialled
constexpr std::size_t kSearchHostSize = 20;
constexpr std::size_t kSearchChannel = 44;  // u8, always 0
constexpr std::size_t kSearchRecType = 45;  // u8, always 1
constexpr std::size_t kSearchStart = 48;  // u32 seconds, local clock
constexpr std::size_t kSearchEnd = 52;
// Search reply.
constexpr std::size_t kReplyTotal = 24;  // u32 entries of the whole search
constexpr std::size_t kReplyCount = 28;  // u32 entries in this packet
constexpr std::size_t kReplyEntries = 32;
constexpr std::size_t kEntrySize = 80;
constexpr uint32_t kEntriesPerPkt = (kPktSize - kReplyEntries) / kEntrySize;  // 17
// One entry.
constexpr std::size_t kEntryName = 0;  // char[64]: a path on the device
constexpr std::size_t kEntryNameSize = 64;
constexpr std::size_t kEntryStart = 68;
constexpr std::size_t kEntryEnd = 72;  // 0 while still recording
constexpr std::size_t kEntryFileSize = 76;
// Open (code 6) and start sending (code 3): the entry's file name.
constexpr std::size_t kName = 56;  // char[64]
constexpr std::size_t kOpenReplyHeader = 24;  // the 256-byte record file header
constexpr std::size_t kRecHeaderBytes = 256;
// Play control (code 12).
constexpr std::size_t kCtrlState = 24;
constexpr std::size_t kCtrlSpeed = 28;
constexpr std::size_t kCtrlPosition = 32;
// The remote stream: a unit's length after its 8-byte head is at most this;
// the reader's buffer holds the longest unit with its head.
constexpr uint32_t kMaxUnitLength = 511999;
constexpr std::size_t kUnitBufferBytes = kMaxUnitLength + 1 + kUnitHeadSize;
}  // namespace rrec

static_assert(rrec::kEntriesPerPkt == 17);
static_assert(rrec::kReplyEntries + rrec::kEntriesPerPkt * rrec::kEntrySize <= kPktSize);
static_assert(rrec::kName + rrec::kEntryNameSize <= kPktSize);
static_assert(rrec::kOpenReplyHeader + rrec::kRecHeaderBytes <= kPktSize);

// Time-outs of the exchanges, in milliseconds.
constexpr int kRemoteConnectMs = 3000;
constexpr int kRemoteSendMs = 5000;
constexpr int kRemoteReplyMs = 5000;  // login, open, every further search packet
constexpr int kRemoteFirstSearchReplyMs = 10000;

struct TRemoteRecEntry {
  std::string FileName;  // up to 64 bytes, as the device sent it
  uint32_t StartTime = 0;  // seconds, local clock
  uint32_t EndTime = 0;  // 0 while still recording
  uint32_t FileSize = 0;  // bytes
  bool Recording() const { return EndTime == 0; }
};

// ---- client requests ---------------------------------------------------------

// False (packet untouched) when the host does not fit its 20 bytes.
bool BuildRemoteSearch(std::string_view host, uint32_t startSeconds, uint32_t endSeconds, TCmdPkt& out);
// Codes 6 and 3 carry the entry's name; false for an empty name or one
// longer than 64 bytes.
bool BuildRemoteOpen(std::string_view fileName, TCmdPkt& out);
bool BuildRemotePlayStart(std::string_view fileName, TCmdPkt& out);
void BuildRemotePlayCtrl(uint32_t state, uint32_t speed, uint32_t position, TCmdPkt& out);

// ---- replies -------------------------------------------------------------------

enum class TSearchReplyStatus {
  Ok,
  WrongCode,  // not a search reply
  Refused,  // Result is not 1
  BadCount,  // more entries announced than the packet holds
};
struct TSearchReplyPkt {
  uint32_t Total = 0;
  std::vector<TRemoteRecEntry> Entries;  // at most kEntriesPerPkt
};
// Reads one reply packet. Entries are read only when the status is Ok.
TSearchReplyStatus ParseSearchReply(const TCmdPkt& p, TSearchReplyPkt& out);
// One 80-byte entry; false when fewer bytes are given.
bool ParseRemoteRecEntry(const uint8_t* data, std::size_t size, TRemoteRecEntry& out);

// The open reply's 256-byte file header. False unless the reply carries
// code 6 (the header's values are checked by the player before use).
bool ParseRemoteOpenReply(const TCmdPkt& p, uint8_t (&header)[rrec::kRecHeaderBytes]);

// ---- downloads -----------------------------------------------------------------

// Longest local name we make (bytes); the entry's field is 64 anyway.
constexpr std::size_t kDownloadNameMax = 200;
// The local file name of a download: a name starting with "/" has every
// "/" turned into "_" (the whole device path stays readable in one name),
// any other name gives its last path component. Control bytes become "_".
// False when the result is empty, "." or "..", or longer than
// kDownloadNameMax: nothing is downloaded then. The result never holds a
// "/", so it always names a file directly inside the download folder.
bool RemoteDownloadName(std::string_view remoteName, std::string& out);
// "http://HOST:PORT/PATH" with every byte of the path outside the
// unreserved set and "/" percent-encoded; a path not starting with "/"
// gets one. Empty when the port is outside 1 ... 65535 or the host is
// empty or holds anything a host name cannot.
std::string RemoteDownloadUrl(std::string_view host, int port, std::string_view remoteName);

}  // namespace vz
