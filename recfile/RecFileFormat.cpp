/*
 * Moves bytes between the fixed 256-byte header layout and the configuration records it mirrors,
 * builds fresh headers, and checks frame heads against the end of the data. The header is copied
 * whole and not checked; RecDataEnd decides how far frames may reach, and ParseRecFrameHead must
 * accept a head before anything reads its payload.
 */
#include "RecFileFormat.h"

#include <cstring>
#include <string>

#include "vz_records.h"

namespace vz {

namespace {

constexpr std::size_t kVideoFrom = 12;  // record offset of header byte 64
constexpr std::size_t kAudioFrom = 8;  // record offset of header byte 192

// These asserts guarantee that the fixed-offset copies below stay inside the record.
static_assert(sizeof(TVideoCfg) >= kVideoFrom + sizeof(TRecVideoPart), "video record too short");
static_assert(sizeof(TAudioCfg) >= kAudioFrom + sizeof(TRecAudioPart), "audio record too short");

}  // namespace

void SetRecVideoPart(TRecFileHeader& header, const TVideoCfg& video) {
  // Copies the 128 header bytes out of the record starting at its byte 12.
  std::memcpy(&header.Video, reinterpret_cast<const uint8_t*>(&video) + kVideoFrom, sizeof header.Video);
}

void SetRecAudioPart(TRecFileHeader& header, const TAudioCfg& audio) {
  std::memcpy(&header.Audio, reinterpret_cast<const uint8_t*>(&audio) + kAudioFrom, sizeof header.Audio);
}

void RecVideoPartToCfg(const TRecFileHeader& header, TVideoCfg& out) {
  // Zeroing first means every record byte outside the header's window reads 0.
  std::memset(&out, 0, sizeof out);
  std::memcpy(reinterpret_cast<uint8_t*>(&out) + kVideoFrom, &header.Video, sizeof header.Video);
}

void RecAudioPartToCfg(const TRecFileHeader& header, TAudioCfg& out) {
  std::memset(&out, 0, sizeof out);
  std::memcpy(reinterpret_cast<uint8_t*>(&out) + kAudioFrom, &header.Audio, sizeof header.Audio);
}

TRecFileHeader MakeRecHeader() {
  TRecFileHeader h;
  // Zeroing the whole header first leaves Maker NUL-padded and every unset field at 0.
  std::memset(&h, 0, sizeof h);
  // Strict less-than keeps at least one NUL after the maker text.
  static_assert(std::char_traits<char>::length(kRecMakerText) < sizeof h.Maker, "maker text");
  std::memcpy(h.Maker, kRecMakerText, std::strlen(kRecMakerText));
  h.One1 = 1;
  h.One2 = 1;
  return h;
}

bool SetRecSvrAddr(TRecFileHeader& header, std::string_view addr) {
  // Refusing 20 bytes or more keeps a terminating NUL in the field.
  if (addr.size() >= sizeof header.SvrAddr) return false;
  if (addr.find('\0') != std::string_view::npos) return false;
  // Clears any longer earlier address so no old tail survives.
  std::memset(header.SvrAddr, 0, sizeof header.SvrAddr);
  std::memcpy(header.SvrAddr, addr.data(), addr.size());
  return true;
}

std::string_view RecSvrAddr(const TRecFileHeader& header) {
  const void* nul = std::memchr(header.SvrAddr, 0, sizeof header.SvrAddr);
  // With no NUL in the field, all 20 bytes are taken as the address.
  const std::size_t n =
      nul != nullptr ? static_cast<std::size_t>(static_cast<const char*>(nul) - header.SvrAddr)
                     : sizeof header.SvrAddr;
  return std::string_view(header.SvrAddr, n);
}

bool ParseRecHeader(const uint8_t* data, std::size_t size, TRecFileHeader& out) {
  if (data == nullptr || size < kRecHeaderSize) return false;
  std::memcpy(&out, data, sizeof out);
  return true;
}

uint64_t RecDataEnd(const TRecFileHeader& header, uint64_t file_size) {
  // For example, with a 5000-byte file: FileLen 0 or 256 gives 5000, FileLen 4000 gives 4000, and
  // FileLen 6000 gives 5000.
  if (header.FileLen > kRecHeaderSize && header.FileLen <= file_size) return header.FileLen;
  return file_size;
}

TRecFrameStatus ParseRecFrameHead(const uint8_t* head, std::size_t n, uint64_t offset,
                                  uint64_t data_end, TRecFrame& out) {
  // End is tested before the offset range, so an offset at the data end is End even in a file
  // holding no frames.
  if (offset >= data_end) return TRecFrameStatus::End;
  if (offset < kRecFirstFrameOffset) return TRecFrameStatus::BadLink;
  // The subtraction is safe because offset < data_end at this point.
  if (head == nullptr || n < kFrameHeadSize || data_end - offset < kFrameHeadSize) {
    return TRecFrameStatus::Truncated;
  }
  TAVFrameHead h;
  std::memcpy(&h, head, sizeof h);
  if (h.Magic != kMarkerVideo && h.Magic != kMarkerAudio) return TRecFrameStatus::BadHead;
  if (h.Len <= kFrameLenOverhead || h.Len > kMaxUnitLength) return TRecFrameStatus::BadHead;
  // Computed in 64 bits, so Len plus the unit head cannot wrap.
  const uint64_t frame_bytes = static_cast<uint64_t>(h.Len) + kUnitHeadSize;
  if (frame_bytes > data_end - offset) return TRecFrameStatus::Truncated;
  // Read as unsigned 32 bits, so the link is never negative. For a frame at 1000, a link of 1000
  // is a self-link, and a link of 1200 or 100 is BadLink.
  const uint64_t link = static_cast<uint32_t>(h.StreamType);
  if (link < kRecFirstFrameOffset || link > offset) return TRecFrameStatus::BadLink;
  // out is written only on Ok.
  out.Head = h;
  out.Kind = h.Magic == kMarkerVideo ? TFrameKind::Video : TFrameKind::Audio;
  out.Offset = offset;
  out.FrameBytes = static_cast<uint32_t>(frame_bytes);
  out.BackLink = link;
  return TRecFrameStatus::Ok;
}

const char* RecFrameStatusText(TRecFrameStatus status) {
  switch (status) {
    case TRecFrameStatus::Ok:
      return "ok";
    case TRecFrameStatus::End:
      return "end of data";
    case TRecFrameStatus::Truncated:
      return "incomplete frame";
    case TRecFrameStatus::BadHead:
      return "bad frame head";
    case TRecFrameStatus::BadLink:
      return "bad back-link";
  }
  return "?";
}

}  // namespace vz
