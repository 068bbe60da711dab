// The appliance packets: what the viewer sends, byte for byte, and what it
// takes from an appliance (only well-formed replies).
#include <gtest/gtest.h>

#include <cstring>

#include "ApplianceProto.h"

namespace {

// Builds a search reply of size bytes: the marker and length field first, as far as they fit, and
// the command at byte 8. From 36 bytes on, it also writes up to 20 address characters from byte 9
// and the port at byte 32. Shorter replies carry no address or port. Marker and port are copied in
// host byte order.
std::vector<uint8_t> Reply(size_t size, uint32_t length, uint8_t command, const char* address, uint32_t port) {
  std::vector<uint8_t> b(size, 0);
  const uint32_t head[2] = {vz::kApplianceMarker, length};
  std::memcpy(b.data(), head, std::min<size_t>(8, size));
  if (size > 8) b[8] = command;
  if (size >= 36) {
    std::memcpy(b.data() + 9, address, std::min<size_t>(std::strlen(address), 20));
    std::memcpy(b.data() + 32, &port, 4);
  }
  return b;
}

// The length field counts the bytes after the 8-byte head: the 36-byte search says 28, the 50-byte
// login 42 and the 17-byte mouse packet 9.
TEST(ApplianceProto, RequestsAreLaidOutExactly) {
  const std::vector<uint8_t> search = vz::BuildApplianceSearch();
  ASSERT_EQ(search.size(), 36u);
  EXPECT_EQ(std::vector<uint8_t>(search.begin(), search.begin() + 9),
            (std::vector<uint8_t>{0xAA, 0xAA, 0xAA, 0xAA, 28, 0, 0, 0, 1}));

  // The name is read from byte 9 and the password from byte 29, each up to its terminator, and
  // byte 49 is zero in a request.
  const std::vector<uint8_t> login = vz::BuildApplianceLogin("admin", "secret");
  ASSERT_EQ(login.size(), 50u);
  EXPECT_EQ(login[4], 42);
  EXPECT_EQ(login[8], 2);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&login[9])), "admin");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&login[29])), "secret");
  EXPECT_EQ(login[49], 0);
  // A name must leave room for its terminator.
  EXPECT_TRUE(vz::BuildApplianceLogin(std::string(20, 'u'), "p").empty());
  // A 19-letter name leaves one byte for its terminator in the 20 bytes before the password at 29;
  // 20 letters leave none, so the builder returns an empty vector.
  EXPECT_EQ(vz::BuildApplianceLogin(std::string(19, 'u'), "p").size(), 50u);

  // Coordinates are written as 32-bit little-endian values. -3 becomes FD FF FF FF and 70000
  // (0x11170) becomes 70 11 01 00, so a value above 65535 is written whole, not clipped.
  const std::vector<uint8_t> mouse = vz::BuildApplianceMouse(vz::TApplianceMouse::RightUp, -3, 70000);
  EXPECT_EQ(mouse, (std::vector<uint8_t>{0xAA, 0xAA, 0xAA, 0xAA, 9, 0, 0, 0, 8, 0xFD, 0xFF, 0xFF, 0xFF, 0x70, 0x11,
                                         0x01, 0x00}));
}

// The good case is exactly 36 bytes with length 28, command 1, a terminated dotted address and a
// port between 1 and 65535; each other case breaks one of these.
TEST(ApplianceProto, SearchRepliesAreTakenOnlyWhenWellFormed) {
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    bool taken;
  } cases[] = {
      {"good", Reply(36, 28, 1, "10.77.1.2", 9000), true},
      {"short", Reply(20, 28, 1, "", 0), false},
      {"long", Reply(40, 28, 1, "10.77.1.2", 9000), false},
      {"wrong length field", Reply(36, 27, 1, "10.77.1.2", 9000), false},
      {"wrong command", Reply(36, 28, 2, "10.77.1.2", 9000), false},
      {"address without terminator", Reply(36, 28, 1, "10.77.1.2.........xx", 9000), false},
      {"not an address", Reply(36, 28, 1, "../../etc", 9000), false},
      {"port zero", Reply(36, 28, 1, "10.77.1.2", 0), false},
      {"port too large", Reply(36, 28, 1, "10.77.1.2", 70000), false},
  };
  for (const auto& c : cases) {
    const auto reply = vz::ParseApplianceReply(c.bytes.data(), c.bytes.size());
    EXPECT_EQ(reply.has_value(), c.taken) << c.what;
    if (reply) {
      EXPECT_EQ(reply->Address, "10.77.1.2");
      EXPECT_EQ(reply->Port, 9000);
    }
  }
  // Changing the first byte makes the marker foreign, which must reject an otherwise good reply.
  std::vector<uint8_t> foreign = Reply(36, 28, 1, "10.77.1.2", 9000);
  foreign[0] = 0x11;
  EXPECT_FALSE(vz::ParseApplianceReply(foreign.data(), foreign.size()));
}

// A login request is reused as its reply, since both share the 50-byte layout with the result at
// byte 49. Zero there gives Refused and non-zero gives Accepted. A reply cut to 30 or 0 bytes, or
// one whose command byte is changed to 1, gives BadReply.
TEST(ApplianceProto, OnlyAFullLoginReplyWithANonZeroResultIsAccepted) {
  std::vector<uint8_t> reply = vz::BuildApplianceLogin("admin", "admin");
  EXPECT_EQ(vz::ParseApplianceLoginReply(reply.data(), reply.size()), vz::TApplianceLogin::Refused);
  reply[49] = 1;
  EXPECT_EQ(vz::ParseApplianceLoginReply(reply.data(), reply.size()), vz::TApplianceLogin::Accepted);
  EXPECT_EQ(vz::ParseApplianceLoginReply(reply.data(), 30), vz::TApplianceLogin::BadReply);
  EXPECT_EQ(vz::ParseApplianceLoginReply(reply.data(), 0), vz::TApplianceLogin::BadReply);
  reply[8] = 1;
  EXPECT_EQ(vz::ParseApplianceLoginReply(reply.data(), reply.size()), vz::TApplianceLogin::BadReply);
}

// Units split at every byte boundary come out whole; a foreign marker or an
// oversize length stops the reader for good without allocating.
TEST(ApplianceProto, UnitReaderCutsTheStreamAndStopsOnBadUnits) {
  // Each unit is an 8-byte head (marker, then body length) followed by the body; the three units
  // here take 11, 9 and 8 bytes, 28 in all.
  std::vector<uint8_t> stream;
  const auto unit = [&](uint32_t marker, const std::vector<uint8_t>& body) {
    const uint32_t head[2] = {marker, static_cast<uint32_t>(body.size())};
    stream.insert(stream.end(), reinterpret_cast<const uint8_t*>(head), reinterpret_cast<const uint8_t*>(head) + 8);
    stream.insert(stream.end(), body.begin(), body.end());
  };
  unit(vz::kApplianceMarker, {1, 2, 3});
  unit(vz::kAppliancePictureMarker, {4});
  unit(vz::kApplianceMarker, {});
  // Feeding 1, 2 or 7 bytes at a time splits heads and bodies at every kind of boundary, and 1000
  // hands over the whole stream in one call; the empty third body must still be yielded.
  for (size_t step : {1u, 2u, 7u, 1000u}) {
    // The cap of 16 is above every body in the stream.
    vz::TApplianceUnitReader reader(16);
    std::vector<std::vector<uint8_t>> bodies;
    for (size_t at = 0; at < stream.size(); at += step)
      reader.Feed(stream.data() + at, std::min(step, stream.size() - at), bodies);
    EXPECT_EQ(bodies, (std::vector<std::vector<uint8_t>>{{1, 2, 3}, {4}, {}})) << step;
    EXPECT_EQ(reader.State(), vz::TApplianceUnitReader::TState::Ok);
  }
  // A length of 17 is one past the cap of 16, and 0xFFFFFFFF checks that a huge length is refused
  // from the head alone.
  const struct {
    uint32_t marker, length;
    vz::TApplianceUnitReader::TState state;
  } bad[] = {{0x22222222u, 1, vz::TApplianceUnitReader::TState::BadMarker},
             {vz::kApplianceMarker, 17, vz::TApplianceUnitReader::TState::Oversize},
             {vz::kApplianceMarker, 0xFFFFFFFFu, vz::TApplianceUnitReader::TState::Oversize}};
  for (const auto& c : bad) {
    vz::TApplianceUnitReader reader(16);
    std::vector<std::vector<uint8_t>> bodies;
    // The 16 bytes hold the head plus eight more, so the reader sees a whole head in one call.
    const uint32_t head[4] = {c.marker, c.length, 0, 0};
    EXPECT_EQ(reader.Feed(reinterpret_cast<const uint8_t*>(head), sizeof head, bodies), c.state);
    EXPECT_TRUE(bodies.empty());
    // Good units after a bad one are not taken: the stream is out of step.
    reader.Feed(stream.data(), stream.size(), bodies);
    EXPECT_TRUE(bodies.empty());
  }
}

}  // namespace
