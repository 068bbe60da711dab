/*
 * Builds and checks appliance packets byte by byte in little-endian order, whatever the host's
 * byte order, and puts received units back together. Feed keeps a partial head and a partial body
 * across calls, so a unit split over any number of reads comes out whole. Every builder starts
 * from a zeroed packet, so unwritten bytes and name padding are 0.
 */
#include "ApplianceProto.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstring>

namespace vz {
namespace {

// Reads little-endian: for example, bytes 1C 00 00 00 give 28.
uint32_t U32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

void Put32(std::vector<uint8_t>& b, size_t off, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[off + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

std::vector<uint8_t> Packet(size_t size, uint8_t command) {
  std::vector<uint8_t> b(size, 0);
  Put32(b, 0, kApplianceMarker);
  // The length counts what follows the head: the 36-byte search packet carries 28, the 50-byte
  // login 42 and the 17-byte mouse packet 9.
  Put32(b, 4, static_cast<uint32_t>(size - kApplianceHeadBytes));
  b[8] = command;
  return b;
}

bool HeadIs(const uint8_t* data, size_t size, size_t want, uint8_t command) {
  return data != nullptr && size == want && U32(data) == kApplianceMarker &&
         U32(data + 4) == want - kApplianceHeadBytes && data[8] == command;
}

bool PutName(std::vector<uint8_t>& b, size_t off, std::string_view text) {
  // A text of 20 bytes or more is refused, so the last byte of the zeroed field stays NUL; a text
  // containing a NUL is refused too.
  if (text.size() >= kApplianceNameBytes || text.find('\0') != std::string_view::npos) return false;
  std::memcpy(b.data() + off, text.data(), text.size());
  return true;
}

}  // namespace

std::vector<uint8_t> BuildApplianceSearch() { return Packet(kApplianceSearchBytes, 1); }

std::optional<TApplianceReply> ParseApplianceReply(const uint8_t* data, size_t size) {
  if (!HeadIs(data, size, kApplianceSearchBytes, 1)) return std::nullopt;
  // The address starts right after the command byte, at offset 9. The port is read from offsets 32
  // to 35, the packet's last four bytes.
  const char* text = reinterpret_cast<const char*>(data + 9);
  const void* nul = std::memchr(text, 0, kApplianceAddressBytes);
  if (nul == nullptr) return std::nullopt;
  TApplianceReply reply;
  reply.Address.assign(text, static_cast<size_t>(static_cast<const char*>(nul) - text));
  in_addr parsed{};
  if (reply.Address.empty() || inet_pton(AF_INET, reply.Address.c_str(), &parsed) != 1) return std::nullopt;
  const uint32_t port = U32(data + 32);
  if (port == 0 || port > 65535) return std::nullopt;
  reply.Port = static_cast<uint16_t>(port);
  return reply;
}

std::vector<uint8_t> BuildApplianceLogin(std::string_view user, std::string_view password) {
  std::vector<uint8_t> b = Packet(kApplianceLoginBytes, 2);
  if (!PutName(b, 9, user) || !PutName(b, 29, password)) return {};
  return b;
}

TApplianceLogin ParseApplianceLoginReply(const uint8_t* data, size_t size) {
  if (!HeadIs(data, size, kApplianceLoginBytes, 2)) return TApplianceLogin::BadReply;
  // Byte 49, the last byte of the login reply, holds the result.
  return data[49] != 0 ? TApplianceLogin::Accepted : TApplianceLogin::Refused;
}

std::vector<uint8_t> BuildApplianceMouse(TApplianceMouse event, int32_t x, int32_t y) {
  std::vector<uint8_t> b = Packet(kApplianceMouseBytes, static_cast<uint8_t>(event));
  Put32(b, 9, static_cast<uint32_t>(x));
  Put32(b, 13, static_cast<uint32_t>(y));
  return b;
}

TApplianceUnitReader::TState TApplianceUnitReader::Feed(const uint8_t* data, size_t size,
                                                       std::vector<std::vector<uint8_t>>& bodies) {
  size_t at = 0;
  while (state_ == TState::Ok && at < size) {
    if (!inBody_) {
      // A head may arrive split, for example 3 bytes now and 5 later; headFill_ counts the bytes
      // held so far.
      const size_t take = std::min(kApplianceHeadBytes - headFill_, size - at);
      std::memcpy(head_ + headFill_, data + at, take);
      headFill_ += take;
      at += take;
      if (headFill_ < kApplianceHeadBytes) break;
      headFill_ = 0;
      const uint32_t marker = U32(head_);
      const uint32_t length = U32(head_ + 4);
      if (marker != kApplianceMarker && marker != kAppliancePictureMarker) {
        state_ = TState::BadMarker;
        break;
      }
      if (length > max_) {
        state_ = TState::Oversize;
        break;
      }
      body_.clear();
      // Space is reserved only after the length has passed the cap, so a hostile length never
      // allocates more than max_.
      body_.reserve(length);
      bodyWant_ = length;
      inBody_ = true;
    }
    // A zero-length unit completes here at once as an empty body.
    const size_t take = std::min(bodyWant_ - body_.size(), size - at);
    body_.insert(body_.end(), data + at, data + at + take);
    at += take;
    if (body_.size() == bodyWant_) {
      inBody_ = false;
      bodies.push_back(std::move(body_));
      // The moved-from body is reset to an empty vector for the next unit.
      body_ = {};
    }
  }
  return state_;
}

}  // namespace vz
