#pragma once
// The packets of the appliance viewer (recorders and video walls on the
// LAN), little-endian, each with an 8-byte head: marker 0xAAAAAAAA and the
// length of what follows. Everything an appliance sends is untrusted: the
// parsers take exact sizes, check marker, length and command, and never
// read past the bytes handed in.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vz {

inline constexpr uint32_t kApplianceMarker = 0xAAAAAAAAu;
inline constexpr uint32_t kAppliancePictureMarker = 0x11111111u;  // also taken for pictures
inline constexpr char kApplianceGroup[] = "239.255.255.249";
inline constexpr uint16_t kApplianceSearchPort = 1888;
inline constexpr size_t kApplianceHeadBytes = 8;
inline constexpr size_t kApplianceSearchBytes = 36;
inline constexpr size_t kApplianceLoginBytes = 50;
inline constexpr size_t kApplianceMouseBytes = 17;
inline constexpr size_t kApplianceNameBytes = 20;  // user name and password fields
inline constexpr size_t kApplianceAddressBytes = 20;
// The largest screen picture taken: a screen of 1920 x 1080 in JPEG is far
// below this; a larger length is a broken or hostile peer, never allocated.
inline constexpr uint32_t kApplianceMaxPictureBytes = 8u << 20;

enum class TApplianceMouse : uint8_t { Move = 4, LeftDown = 5, LeftUp = 6, RightDown = 7, RightUp = 8 };

struct TApplianceReply {
  std::string Address;  // dotted IPv4 as the appliance reported it
  uint16_t Port = 0;    // its TCP port
};

std::vector<uint8_t> BuildApplianceSearch();
// Exactly 36 bytes, marker, length 28, command 1, a NUL-terminated dotted
// IPv4 address in its 20 bytes and a TCP port 1 ... 65535; nullopt else.
std::optional<TApplianceReply> ParseApplianceReply(const uint8_t* data, size_t size);

// Empty when a name or password does not fit its 20-byte field (the last
// byte stays NUL so the appliance finds the end).
std::vector<uint8_t> BuildApplianceLogin(std::string_view user, std::string_view password);

enum class TApplianceLogin { Accepted, Refused, BadReply };
// Only an exact 50-byte reply with marker, length 42, command 2 and a
// non-zero result is Accepted; result 0 is Refused; anything else
// (short, foreign, another command) is BadReply.
TApplianceLogin ParseApplianceLoginReply(const uint8_t* data, size_t size);

std::vector<uint8_t> BuildApplianceMouse(TApplianceMouse event, int32_t x, int32_t y);

// Cuts the appliance's TCP stream into units (head + body). Feed it bytes
// as they arrive; it hands out complete picture bodies. A unit with another
// marker or a length above the cap puts it into a failed state for good:
// the stream cannot be resynchronised and the connection must end.
class TApplianceUnitReader {
 public:
  enum class TState { Ok, BadMarker, Oversize };

  explicit TApplianceUnitReader(uint32_t maxBodyBytes = kApplianceMaxPictureBytes) : max_(maxBodyBytes) {}

  // Appends bytes; complete bodies go to `bodies` (moved out). Returns the
  // state after the bytes; once not Ok, further bytes are ignored.
  TState Feed(const uint8_t* data, size_t size, std::vector<std::vector<uint8_t>>& bodies);
  TState State() const { return state_; }

 private:
  uint32_t max_;
  TState state_ = TState::Ok;
  uint8_t head_[kApplianceHeadBytes] = {};
  size_t headFill_ = 0;
  std::vector<uint8_t> body_;
  size_t bodyWant_ = 0;
  bool inBody_ = false;
};

}  // namespace vz
