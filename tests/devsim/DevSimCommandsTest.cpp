// Commands beside the records: colours, time, PTZ, alarms, survey, sensors,
// firmware upload, reboot, factory default and the stream connection.
#include <sys/socket.h>
#include <zlib.h>

#include <cstring>

#include "SimFixture.h"

namespace devsimtest {
namespace {

using vz::TCmdPkt;

// For each login, sends colours for one channel and compares that channel's video record before
// and after. A guest, and an admin naming channel 9, must both leave the record unchanged.
TEST_F(SimFixture, ColoursReachTheChannelsVideoRecordOnlyAboveGuestLevel) {
  StartSim("dvr");
  struct Case {
    const char* user;
    int channel;
    bool applied;
  };
  const Case cases[] = {{"operator", 2, true}, {"admin", 0, true}, {"guest", 1, false}, {"admin", 9, false}};
  // value grows by 20 only after an applied case, so each applied case writes bytes the record did
  // not already hold: 10 to 14 for operator, then 30 to 34 for admin.
  uint8_t value = 10;
  for (const Case& cs : cases) {
    SCOPED_TRACE(std::string(cs.user) + " channel " + std::to_string(cs.channel));
    SimTestClient c;
    LogIn(c, cs.user);
    const std::vector<uint8_t> before = sim_->VideoConfigBytes(0, cs.channel);
    TCmdPkt p{};
    vz::BuildColours(cs.channel, value, value + 1, value + 2, value + 3, value + 4, p);
    ASSERT_TRUE(c.Send(p));
    // The colours have no reply; a following exchange shows they were handled.
    TCmdPkt get{}, reply{};
    ASSERT_TRUE(vz::BuildRecordGet(vz::TRecordKind::Net, 0, get));
    ASSERT_TRUE(c.Exchange(get, reply));
    const std::vector<uint8_t> after = sim_->VideoConfigBytes(0, cs.channel);
    if (!cs.applied) {
      EXPECT_EQ(after, before);
      continue;
    }
    // The first four values must appear at bytes 28 to 31 of the record and the fifth at byte 116.
    const uint8_t expected[] = {value, uint8_t(value + 1), uint8_t(value + 2), uint8_t(value + 3)};
    EXPECT_EQ(0, std::memcmp(after.data() + 28, expected, 4));
    EXPECT_EQ(after[116], value + 4);
    // For channel 0, the device config's Video.Brightness must carry the first value as well.
    if (cs.channel == 0) {
      EXPECT_EQ(sim_->Config<vz::TDevCfg>(0).Video.Brightness, value);
    }
    value += 20;
  }
}

// The time is set over a stream login (third argument 1). Because its effect is seen on a separate
// connection, the test polls a guest command connection until the reported time lies in the minute
// after the set value.
TEST_F(SimFixture, TimeSetOnTheStreamConnectionIsReadBackOnACommandConnection) {
  StartSim();
  SimTestClient stream, cmd;
  ASSERT_TRUE(stream.Connect(Port()));
  ASSERT_TRUE(stream.Login("admin", "admin", 1));
  const uint32_t set = 1500000000u;  // 2017-07-14, far from the host's clock
  TCmdPkt p{};
  vz::BuildSetTime(set, p);
  ASSERT_TRUE(stream.Send(p));
  LogIn(cmd, "guest");
  EXPECT_TRUE(vztest::WaitUntil([&] {
    TCmdPkt reply{};
    // The 60-second window lets the device clock run on between the set and the read.
    return cmd.Exchange(vz::NewPkt(vz::kCmdGetTime), reply) && reply.Result >= int32_t(set) &&
           reply.Result < int32_t(set + 60);
  }));
}

// Each request must be echoed with its own code, and Result must be 1 or 0 as the case says.
TEST_F(SimFixture, RepliesOfTheSmallCommands) {
  StartSim();
  struct Case {
    const char* user;
    TCmdPkt request;
    int32_t result;
  };
  TCmdPkt clear0{}, clear7{}, light2{}, light3{};
  vz::BuildClearAlarm(1000, 0, clear0);
  vz::BuildClearAlarm(1000, 7, clear7);
  ASSERT_TRUE(vz::BuildRfLight(2, true, light2));
  // light3 copies light2 and only overwrites the index field, so the two differ in nothing else.
  light3 = light2;
  vz::PktPutI32(light3, vz::pkt::kLightIndex, 3);
  // The same clear request gives 1 for admin but 0 for operator. Changing its second argument to 7
  // gives 0. The light gives 1 at index 2 and 0 at index 3. The panic code gives 1 even to a
  // guest.
  const Case cases[] = {
      {"admin", clear0, 1},    {"operator", clear0, 0}, {"admin", clear7, 0},
      {"guest", light2, 1},    {"guest", light3, 0},    {"guest", vz::NewPkt(vz::kCmdRfPanic), 1},
  };
  for (const Case& cs : cases) {
    SCOPED_TRACE(std::string(cs.user) + " code " + std::to_string(cs.request.Head.Cmd));
    SimTestClient c;
    LogIn(c, cs.user);
    TCmdPkt reply{};
    ASSERT_TRUE(c.Exchange(cs.request, reply));
    EXPECT_TRUE(vz::ReplyEchoes(cs.request.Head.Cmd, reply));
    EXPECT_EQ(reply.Result, cs.result);
  }
}

TEST_F(SimFixture, SiteSurveyListsNetworksInThirtyEntries) {
  StartSim();
  SimTestClient c;
  LogIn(c, "guest");
  TCmdPkt reply{};
  ASSERT_TRUE(c.Exchange(vz::NewPkt(vz::kCmdSiteSurvey), reply));
  // The reply holds kSiteSurveyEntries entries. Past the few filled ones, the entries have an
  // empty SSID and a signal of 0, up to entry 29.
  vz::TSiteSurveyEntry entries[vz::pkt::kSiteSurveyEntries];
  ASSERT_TRUE(vz::ParseSiteSurvey(reply, entries));
  EXPECT_STREQ(entries[0].Ssid, "vzsim-office");
  EXPECT_EQ(entries[0].Signal, 88);
  EXPECT_EQ(entries[2].Signal, 40);
  EXPECT_EQ(entries[3].Ssid[0], 0);
  EXPECT_EQ(entries[29].Signal, 0);
}

// PTZ and a full-size serial packet get no reply, so the time reply must be the first one read.
// The journal then holds four entries, and entries 1 and 2 both carry the PTZ code.
TEST_F(SimFixture, PtzAndSerialPassThroughAreJournaledWithoutReply) {
  StartSim();
  SimTestClient c;
  LogIn(c, "operator");
  TCmdPkt ptz{}, serial{};
  vz::BuildPtz(5, 1, 32, 0, 7, ptz);
  std::vector<uint8_t> data(vz::kSerialMaxBytes);
  // 0xA0 + i wraps around in uint8_t, giving a pattern that differs from zero fill.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(0xA0 + i);
  ASSERT_TRUE(vz::BuildSerial(data.data(), data.size(), serial));
  ASSERT_TRUE(c.Send(ptz));
  ASSERT_TRUE(c.Send(serial));
  TCmdPkt reply{};
  ASSERT_TRUE(c.Exchange(vz::NewPkt(vz::kCmdGetTime), reply));
  EXPECT_TRUE(vz::ReplyEchoes(vz::kCmdGetTime, reply));  // nothing else was answered before
  const auto journal = sim_->Journal(0);
  ASSERT_EQ(journal.size(), 4u);
  EXPECT_EQ(journal[1].cmd, vz::kCmdPtz);
  EXPECT_EQ(journal[2].cmd, vz::kCmdPtz);
  // The serial data must appear from byte 28 of the journalled packet, and byte 128 must hold 100.
  EXPECT_EQ(0, std::memcmp(journal[2].packet.data() + 28, data.data(), data.size()));
  EXPECT_EQ(journal[2].packet[128], 100);
}

// ---- firmware upload ---------------------------------------------------------

struct UploadCase {
  // One upload case: image size, firmware type, a value added to the true CRC, bytes sent beyond
  // or short of the announced size, and the state the device must end in.
  const char* name;
  size_t size;
  uint32_t type;
  int crcDelta;    // added to the true CRC-32
  long sizeDelta;  // bytes sent beyond (or short of) the announced size
  vzsim::UploadState expected;
};

class UploadTest : public SimFixture, public ::testing::WithParamInterface<UploadCase> {};

TEST_P(UploadTest, DeviceChecksSizeAndCrc) {
  StartSim();
  const UploadCase& uc = GetParam();
  std::vector<uint8_t> image(uc.size);
  for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 31 + (i >> 8));
  // zlib's crc32 over exactly uc.size bytes, offset by crcDelta. The unsigned addition wraps
  // around.
  const uint32_t crc = static_cast<uint32_t>(::crc32(0L, image.data(), static_cast<uInt>(image.size()))) +
                       static_cast<uint32_t>(uc.crcDelta);
  SimTestClient c;
  LogIn(c);
  TCmdPkt begin{}, reply{};
  ASSERT_TRUE(vz::BuildFirmwareBegin(uc.type, static_cast<uint32_t>(uc.size), "/tmp/image.bin", crc, begin));
  ASSERT_TRUE(c.Exchange(begin, reply));
  EXPECT_TRUE(vz::ReplyEchoes(vz::kCmdFirmwareBegin, reply));
  // The begin must be accepted, and its reply must echo the announced size and CRC.
  ASSERT_EQ(reply.Result, 1);
  EXPECT_EQ(vz::PktGetU32(reply, vz::pkt::kFwSize), uc.size);
  EXPECT_EQ(vz::PktGetU32(reply, vz::pkt::kFwCrc), crc);
  // The image is grown or cut only after the CRC was taken. Added bytes are 0x5A, so Short sends
  // 8999 bytes and Long sends 9100.
  image.resize(static_cast<size_t>(static_cast<long>(uc.size) + uc.sizeDelta), 0x5A);
  size_t chunks = 0;
  // Each chunk has at most kFirmwareChunkMax bytes and is preceded by its own head. With limit L,
  // n bytes take ceil(n / L) chunks. An empty image sends none, because the loop never runs.
  for (size_t pos = 0; pos < image.size(); pos += vz::kFirmwareChunkMax, ++chunks) {
    const size_t n = std::min(vz::kFirmwareChunkMax, image.size() - pos);
    uint8_t head[vz::kUnitHeadSize];
    ASSERT_TRUE(vz::WriteFirmwareChunkHead(n, head));
    ASSERT_TRUE(c.SendRaw(head, sizeof head));
    ASSERT_TRUE(c.SendRaw(image.data() + pos, n));
  }
  TCmdPkt end{};
  // The end packet is built from the begin reply.
  vz::BuildFirmwareEnd(reply, end);
  ASSERT_TRUE(c.Send(end));
  // The device finishes on its own schedule, so the test waits until it leaves Receiving.
  ASSERT_TRUE(vztest::WaitUntil([&] { return sim_->LastUploadState(0) != vzsim::UploadState::Receiving; }));
  EXPECT_EQ(sim_->LastUploadState(0), uc.expected);
  // The stored upload is compared with at most the announced size. A long send's extra bytes must
  // not be kept, and a short send is compared whole.
  image.resize(std::min(image.size(), uc.size));
  EXPECT_EQ(sim_->LastUpload(0), image);
  size_t chunkEntries = 0;
  // A bool added to size_t counts the chunk entries. Each chunk sent must leave exactly one.
  for (const auto& e : sim_->Journal(0)) chunkEntries += e.cmd == vzsim::kChunkEntry;
  EXPECT_EQ(chunkEntries, chunks);
}

// Sizes of 0, 1, one chunk, one chunk plus one byte, and three chunks test the edges of the chunk
// loop. The last three cases each break a single check.
INSTANTIATE_TEST_SUITE_P(
    Images, UploadTest,
    ::testing::Values(UploadCase{"Empty", 0, 2, 0, 0, vzsim::UploadState::Complete},
                      UploadCase{"OneByte", 1, 8, 0, 0, vzsim::UploadState::Complete},
                      UploadCase{"OneChunk", 8192, 2, 0, 0, vzsim::UploadState::Complete},
                      UploadCase{"ChunkPlusOne", 8193, 2, 0, 0, vzsim::UploadState::Complete},
                      UploadCase{"ThreeChunks", 3 * 8192, 8, 0, 0, vzsim::UploadState::Complete},
                      UploadCase{"WrongCrc", 5000, 2, 1, 0, vzsim::UploadState::CrcMismatch},
                      UploadCase{"Short", 9000, 2, 0, -1, vzsim::UploadState::SizeMismatch},
                      UploadCase{"Long", 9000, 2, 0, 100, vzsim::UploadState::SizeMismatch}),
    [](const ::testing::TestParamInfo<UploadCase>& i) { return std::string(i.param.name); });

// The request is always built with type 2, and then its type field is overwritten, so only the
// type or the user varies. Every case must give Result 0, and no upload may start.
TEST_F(SimFixture, UploadBeginIsRefusedForOtherTypesAndBelowAdministrator) {
  StartSim();
  struct Case {
    const char* user;
    uint32_t type;
  };
  const Case cases[] = {{"admin", 3}, {"admin", 0}, {"operator", 2}};
  for (const Case& cs : cases) {
    SCOPED_TRACE(std::string(cs.user) + " type " + std::to_string(cs.type));
    SimTestClient c;
    LogIn(c, cs.user);
    TCmdPkt begin{}, reply{};
    ASSERT_TRUE(vz::BuildFirmwareBegin(2, 10, "/tmp/x", 0, begin));
    vz::PktPutU32(begin, vz::pkt::kFwType, cs.type);
    ASSERT_TRUE(c.Exchange(begin, reply));
    EXPECT_TRUE(vz::ReplyEchoes(vz::kCmdFirmwareBegin, reply));
    EXPECT_EQ(reply.Result, 0);
  }
  EXPECT_EQ(sim_->LastUploadState(0), vzsim::UploadState::None);
}

// A chunk head announcing one byte more than the limit is sent without a body. The device must
// close the connection and mark the upload Aborted.
TEST_F(SimFixture, ChunkLongerThanTheLimitClosesTheConnectionAndAbortsTheUpload) {
  StartSim();
  SimTestClient c;
  LogIn(c);
  TCmdPkt begin{}, reply{};
  ASSERT_TRUE(vz::BuildFirmwareBegin(2, 20000, "/tmp/x", 0, begin));
  ASSERT_TRUE(c.Exchange(begin, reply));
  ASSERT_EQ(reply.Result, 1);
  uint8_t head[8];
  vz::WriteUnitHead(vz::kMarkerFirmware, vz::kFirmwareChunkMax + 1, head);
  ASSERT_TRUE(c.SendRaw(head, sizeof head));
  std::vector<uint8_t> rest;
  EXPECT_TRUE(c.ReadUntilClosed(rest));
  EXPECT_TRUE(vztest::WaitUntil([&] { return sim_->LastUploadState(0) == vzsim::UploadState::Aborted; }));
}

// ---- reboot and factory default ------------------------------------------------

TEST_F(SimFixture, RebootDropsEveryConnectionRefusesForAMomentThenServesAgain) {
  StartSim();
  sim_->SetRebootRefusal(0, 3000);  // long enough to be seen on a busy machine
  SimTestClient other, guest, rebooter;
  LogIn(other);
  LogIn(guest, "guest");
  ASSERT_TRUE(guest.Send(vz::NewPkt(vz::kCmdReboot)));  // ignored for guests
  TCmdPkt reply{};
  // This exchange follows the ignored reboot, so RebootCount is read after the device has handled
  // it.
  ASSERT_TRUE(guest.Exchange(vz::NewPkt(vz::kCmdGetTime), reply));
  EXPECT_EQ(sim_->RebootCount(0), 0);

  LogIn(rebooter, "operator");
  ASSERT_TRUE(rebooter.Send(vz::NewPkt(vz::kCmdReboot)));
  std::vector<uint8_t> rest;
  // Both the rebooting connection and the other admin connection must be closed by the device.
  EXPECT_TRUE(rebooter.ReadUntilClosed(rest));
  EXPECT_TRUE(other.ReadUntilClosed(rest));
  EXPECT_EQ(sim_->RebootCount(0), 1);
  SimTestClient probe;
  // The device must refuse a connection within 5 s and then accept again within 15 s.
  EXPECT_TRUE(vztest::WaitUntil([&] { return !probe.Connect(Port()); }, std::chrono::milliseconds(5000))) << "never refused";
  EXPECT_TRUE(ConnectsWithin(Port(), 15000));
  SimTestClient again;
  LogIn(again);
}

// Changes WebPort as admin. An operator's factory default must leave it alone. An admin's factory
// default must then restore the config bytes exactly as they were at start.
TEST_F(SimFixture, FactoryDefaultRestoresTheStartingConfigurationForAdministratorsOnly) {
  StartSim();
  const std::vector<uint8_t> initial = sim_->ConfigBytes(0);
  SimTestClient c;
  LogIn(c);
  vz::TNetCfg net = sim_->Config<vz::TDevCfg>(0).Net;
  net.WebPort = 8080;
  TCmdPkt set{}, reply{};
  ASSERT_TRUE(vz::BuildRecordSet(vz::TRecordKind::Net, &net, sizeof net, 0, set));
  ASSERT_TRUE(c.Exchange(set, reply));
  ASSERT_EQ(sim_->Config<vz::TDevCfg>(0).Net.WebPort, 8080);

  SimTestClient op;
  LogIn(op, "operator");
  TCmdPkt def{};
  vz::BuildFactoryDefault(def);
  ASSERT_TRUE(op.Send(def));
  // The factory default has no reply, so this exchange orders the check after it was handled.
  ASSERT_TRUE(op.Exchange(vz::NewPkt(vz::kCmdGetTime), reply));
  EXPECT_EQ(sim_->Config<vz::TDevCfg>(0).Net.WebPort, 8080);

  ASSERT_TRUE(c.Send(def));
  ASSERT_TRUE(c.Exchange(vz::NewPkt(vz::kCmdGetTime), reply));
  EXPECT_EQ(sim_->ConfigBytes(0), initial);
}

// ---- stream connection -----------------------------------------------------------

TEST_F(SimFixture, StreamConnectionGetsTheWholeBlockAndItsStartPacket) {
  // A stream login followed by the all-config request. The device must send an 8-byte head that
  // CheckCfgBlockHead accepts, then exactly sizeof(TDevCfg) bytes equal to the device config.
  StartSim("dvr");
  SimTestClient c;
  ASSERT_TRUE(c.Connect(Port()));
  ASSERT_TRUE(c.Login("guest", "guest", 1));
  ASSERT_TRUE(c.Send(vz::NewPkt(vz::kCmdGetAllCfg)));
  std::vector<uint8_t> head, block;
  ASSERT_TRUE(c.RecvBytes(head, 8));
  vz::TUnitHead h{};
  ASSERT_TRUE(vz::ParseUnitHead(head.data(), head.size(), h));
  EXPECT_EQ(vz::CheckCfgBlockHead(h, 0), vz::TCfgHeadVerdict::Found);
  ASSERT_TRUE(c.RecvBytes(block, sizeof(vz::TDevCfg)));
  EXPECT_EQ(block, sim_->ConfigBytes(0));
  TCmdPkt start{};
  vz::BuildStartStream(0x1, 0x1, 0x6, start);
  ASSERT_TRUE(c.Send(start));  // stamped with Marker2 0
  // The start packet gets no reply, so the test polls until the masks have been recorded.
  ASSERT_TRUE(vztest::WaitUntil([&] { return !sim_->StreamMasks(0).empty(); }));
  EXPECT_EQ(sim_->StreamMasks(0), (std::vector<uint32_t>{0x1, 0x1, 0x6}));
}

}  // namespace
}  // namespace devsimtest
