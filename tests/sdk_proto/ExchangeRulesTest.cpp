// The rules of the exchanges: stream-unit heads, the search for the
// configuration block, reply matching, the login reply and the packets a
// device sends or receives.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "DevicePackets.h"
#include "vz_fields.h"
#include "vz_protocol.h"
#include "vz_values.h"

namespace {

using vz::TCfgHeadVerdict;
using vz::TCmdPkt;
using vz::TUnitHead;
using vz::TUnitKind;

// Each case writes a head with WriteUnitHead, reads it back and classifies it: a video unit of
// 524288 bytes is kept and one byte more is dropped, an unknown marker or an all-zero head is
// dropped, and the markers 0x88888888, 0xDDDDDDDD and 0xFFFFFFFF are discarded at a small length
// but dropped at length 0xFFFFFFFF.
TEST(StreamUnits, HeadsAreClassifiedByMarkerAndLength) {
  const struct {
    uint32_t marker, length;
    TUnitKind kind;
  } cases[] = {
      {0xAAAAAAAA, 1452, TUnitKind::Packet},
      {0xBBBBBBBB, 0, TUnitKind::Video},  // an empty unit is valid
      {0xBBBBBBBB, 524288, TUnitKind::Video},
      {0xBBBBBBBB, 524289, TUnitKind::Drop},
      {0xCCCCCCCC, 320, TUnitKind::Audio},
      {0x77777777, 2, TUnitKind::Status},
      {0x99999999, 5216, TUnitKind::CfgBlock},
      {0xEEEEEEEE, 8192, TUnitKind::Firmware},
      {0x88888888, 10, TUnitKind::Discard},
      {0xDDDDDDDD, 10, TUnitKind::Discard},
      {0xFFFFFFFF, 10, TUnitKind::Discard},
      {0xFFFFFFFF, 0xFFFFFFFF, TUnitKind::Drop},
      {0x12345678, 4, TUnitKind::Drop},
      {0, 0, TUnitKind::Drop},
  };
  // Marker and length must both survive the write and the read, so the eight-byte head keeps any
  // 32-bit value, 0xFFFFFFFF included.
  for (const auto& c : cases) {
    uint8_t raw[8];
    vz::WriteUnitHead(c.marker, c.length, raw);
    const TUnitHead h = vz::ReadUnitHead(raw);
    EXPECT_EQ(h.Marker, c.marker);
    EXPECT_EQ(h.Length, c.length);
    EXPECT_EQ(vz::ClassifyUnit(h), c.kind) << std::hex << c.marker << " " << std::dec << c.length;
  }
  const uint8_t le[8] = {0x99, 0x99, 0x99, 0x99, 0x60, 0x14, 0, 0};  // 5216 little-endian
  TUnitHead h{};
  ASSERT_TRUE(vz::ParseUnitHead(le, sizeof le, h));
  EXPECT_EQ(h.Length, 5216u);
  // ParseUnitHead needs all eight bytes, so a seven-byte buffer or a null pointer is refused.
  EXPECT_FALSE(vz::ParseUnitHead(le, 7, h));
  EXPECT_FALSE(vz::ParseUnitHead(nullptr, 8, h));
}

// The code-28 exchange as the connection runs it: heads one after another.
TCfgHeadVerdict ScanForBlock(const std::vector<TUnitHead>& heads) {
  // Runs the search the way the connection does: at most kCfgBlockMaxHeads heads are judged, a
  // Foreign verdict moves on to the next head, and Found or Fail ends the search at once.
  for (int attempt = 0; attempt < vz::kCfgBlockMaxHeads; ++attempt) {
    // Running out of scripted heads stands for a read that times out, which counts as failure.
    if (attempt >= static_cast<int>(heads.size())) return TCfgHeadVerdict::Fail;  // read times out
    const TCfgHeadVerdict v = vz::CheckCfgBlockHead(heads[attempt], attempt);
    if (v != TCfgHeadVerdict::Foreign) return v;
  }
  // Reached only when every allowed head came back Foreign.
  return TCfgHeadVerdict::Fail;
}

// Five foreign heads before the block are tolerated and six are not; the block must be exactly
// 5216 bytes, and 5215 or 5217 fails the search instead of being passed over as foreign.
TEST(StreamUnits, ConfigurationBlockSearch) {
  const TUnitHead block{0x99999999, 5216};
  const TUnitHead foreign{0xBBBBBBBB, 100};
  const struct {
    const char* name;
    int foreignFirst;
    TUnitHead last;
    TCfgHeadVerdict want;
  } cases[] = {
      {"block first", 0, block, TCfgHeadVerdict::Found},
      {"after five foreign heads", 5, block, TCfgHeadVerdict::Found},
      {"after six foreign heads", 6, block, TCfgHeadVerdict::Fail},
      {"block of 5215 bytes", 0, {0x99999999, 5215}, TCfgHeadVerdict::Fail},
      {"block of 5217 bytes after two heads", 2, {0x99999999, 5217}, TCfgHeadVerdict::Fail},
  };
  for (const auto& c : cases) {
    // foreignFirst copies of a 100-byte video head, then the case's last head.
    std::vector<TUnitHead> heads(c.foreignFirst, foreign);
    heads.push_back(c.last);
    EXPECT_EQ(ScanForBlock(heads), c.want) << c.name;
  }
  // Each step on its own: the sixth head is the last one looked at.
  const struct {
    TUnitHead head;
    int attempt;
    TCfgHeadVerdict want;
  } steps[] = {
      {foreign, 0, TCfgHeadVerdict::Foreign}, {foreign, 4, TCfgHeadVerdict::Foreign},
      {foreign, 5, TCfgHeadVerdict::Fail},    {block, 5, TCfgHeadVerdict::Found},
      {{0x99999999, 0}, 0, TCfgHeadVerdict::Fail},
  };
  // A foreign head at attempt 5 gives Fail rather than Foreign, which is what stops the search at
  // the sixth head; a block marker with length 0 fails even at attempt 0.
  for (const auto& s : steps)
    EXPECT_EQ(vz::CheckCfgBlockHead(s.head, s.attempt), s.want) << s.attempt;
}

// The first body byte is the channel and the second the value; the trailing 9 does not show in the
// result, and a one-byte body or a null pointer is refused.
TEST(StreamUnits, StatusSample) {
  const uint8_t body[] = {3, 200, 9};
  int channel = -1;
  int value = -1;
  ASSERT_TRUE(vz::ParseStatusSample(body, 3, channel, value));
  EXPECT_EQ(channel, 3);
  EXPECT_EQ(value, 200);
  EXPECT_FALSE(vz::ParseStatusSample(body, 1, channel, value));
  EXPECT_FALSE(vz::ParseStatusSample(nullptr, 2, channel, value));
}

// ReplySucceeded takes the request code and the reply; no case passes without the reply echoing
// the request code, and the Result rule then depends on the code, e.g. 55 accepts -3 but not 0,
// while 18 and 24 never succeed by reply.
TEST(ReplyMatching, SuccessFollowsTheRuleOfEachCode) {
  const struct {
    uint32_t request, reply;
    int32_t result;
    bool ok;
  } cases[] = {
      {35, 35, 1, true},  // set: Result > 0
      {35, 35, 0, false},
      {35, 35, -1, false},
      {35, 34, 1, false},  // no echo
      {34, 34, 0, true},  // get: echo only
      {34, 35, 1, false},
      {55, 55, 0, false},  // get record configuration needs Result != 0
      {55, 55, -3, true},
      {7, 7, 1, true},  // firmware begin: exactly 1
      {7, 7, 2, false},
      {62, 62, 1, true},
      {62, 62, 5, false},
      {62, 61, 1, false},
      {64, 64, 0, true},
      {65, 65, 0, true},
      {15, 15, 1, true},  // client's alarm clear
      {15, 15, 0, false},
      {16, 16, 1700000000, true},  // Result carries the time
      {36, 36, 0, true},
      {18, 18, 1, false},  // reboot is not answered; its send decides
      {24, 24, 1, false},
  };
  // Only the code and Result of the reply are set, so the verdict rests on those two fields alone.
  for (const auto& c : cases) {
    TCmdPkt reply = vz::NewPkt(c.reply);
    reply.Result = c.result;
    EXPECT_EQ(vz::ReplySucceeded(c.request, reply), c.ok)
        << c.request << " <- " << c.reply << " result " << c.result;
  }
}

// Every code from 30 to 60 but 36 has record info; set codes are the odd ones up to 35 and the
// even ones from 38, so 35 is a set and 34 its get, while 38 is a set and 37 its get.
TEST(ReplyMatching, RulesOfTheRecordCodes) {
  for (uint32_t cmd = 30; cmd <= 60; ++cmd) {
    const vz::TRecordInfo* info = vz::RecordInfoByCmd(cmd);
    if (cmd == 36) {
      EXPECT_EQ(info, nullptr);
      continue;
    }
    ASSERT_NE(info, nullptr) << cmd;
    const bool isSet = cmd == info->SetCmd;
    EXPECT_EQ(isSet, cmd % 2 == (cmd <= 36 ? 1u : 0u)) << cmd;
    // Set codes need Result > 0, code 55 (a get) needs Result != 0, and every other get needs only
    // the echo.
    const vz::TReplyRule want = isSet ? vz::TReplyRule::EchoResultPositive
                                : cmd == 55 ? vz::TReplyRule::EchoResultNonZero
                                            : vz::TReplyRule::Echo;
    EXPECT_EQ(vz::ReplyRuleFor(cmd), want) << cmd;
  }
}

// A device's reply built with distinct bytes for each channel's extracts.
TCmdPkt LoginReplyFromDevice(uint32_t loginId, int32_t level) {
  vz::TLoginReply r;
  r.LoginId = loginId;
  r.UserLevel = level;
  EXPECT_TRUE(vz::SetStrField(r.DevInfo.SoftVer, "V2.118"));
  r.DevInfo.VideoChannels = 4;
  vz::TVideoCfg video[4];
  vz::TAudioCfg audio[4];
  // Video bytes are 0x10 + channel and audio bytes 0x20 + channel, so channel 2's video reads 0x12
  // and channel 3's audio 0x23, which tells later checks which channel's extract landed where.
  for (int ch = 0; ch < 4; ++ch) {
    std::memset(&video[ch], 0x10 + ch, sizeof video[ch]);
    std::memset(&audio[ch], 0x20 + ch, sizeof audio[ch]);
  }
  vztest::FillLoginExtracts(r, video, audio, 4);
  TCmdPkt p;
  vztest::BuildLoginReply(r, p);
  return p;
}

// Acceptance needs code 1, a nonzero Result (negative counts) and a nonzero login id in the packet
// head.
TEST(Login, ReplyIsAcceptedOnlyWithCodeResultAndId) {
  const struct {
    uint32_t cmd;
    int32_t result;
    uint32_t loginId;
    bool ok;
  } cases[] = {
      {1, 1, 77, true},
      {1, -5, 77, true},
      {1, 0, 77, false},
      {1, 1, 0, false},
      {2, 1, 77, false},
  };
  for (const auto& c : cases) {
    // A zero id is never passed to the builder; only the head's LoginId, set below, carries the
    // zero.
    TCmdPkt p = LoginReplyFromDevice(c.loginId == 0 ? 1 : c.loginId, 3);
    p.Head.Cmd = c.cmd;
    p.Result = c.result;
    p.Head.LoginId = c.loginId;
    vz::TLoginReply r;
    // Preset to 99 so the check below shows ParseLoginReply overwriting it: with the head's id on
    // success and with 0 on failure.
    r.LoginId = 99;
    EXPECT_EQ(vz::ParseLoginReply(p, r), c.ok) << c.cmd << " " << c.result << " " << c.loginId;
    EXPECT_EQ(r.LoginId, c.ok ? c.loginId : 0u);
  }
  // A refusal built the way the device builds it is rejected as well.
  TCmdPkt refusal;
  vztest::BuildLoginRefusal(refusal);
  vz::TLoginReply r;
  EXPECT_FALSE(vz::ParseLoginReply(refusal, r));
}

// The packet layout: user level at 84, software version at 112 in 20 bytes, video extracts from
// 272 at 128 bytes per channel (channel 2 at 528 reads 0x12), audio extracts from 784 at 32 per
// channel (channel 3's last byte at 911 reads 0x23), and 912 stays zero.
TEST(Login, ReplyFillsDevInfoAndTheLastChannelsExtracts) {
  const TCmdPkt p = LoginReplyFromDevice(0x4321, 2);
  EXPECT_EQ(vz::PktGetI32(p, 84), 2);
  EXPECT_EQ(vz::PktGetStr(p, 92 + 20, 20), "V2.118");
  EXPECT_EQ(vz::PktGetU8(p, 272 + 128 * 2), 0x12);
  EXPECT_EQ(vz::PktGetU8(p, 784 + 32 * 3 + 31), 0x23);
  EXPECT_EQ(vz::PktGetU32(p, 912), 0u);

  vz::TLoginReply r;
  ASSERT_TRUE(vz::ParseLoginReply(p, r));
  EXPECT_EQ(r.LoginId, 0x4321u);
  EXPECT_EQ(r.UserLevel, 2);

  vz::TDevCfg cfg;
  // Every byte StoreLoginReply leaves alone stays 0xEE, so the loops below can see exactly which
  // bytes it wrote.
  std::memset(&cfg, 0xEE, sizeof cfg);
  vz::StoreLoginReply(r, cfg);
  EXPECT_EQ(vz::GetStrField(cfg.DevInfo.SoftVer), "V2.118");
  EXPECT_EQ(cfg.DevInfo.VideoChannels, 4);
  const auto* video = reinterpret_cast<const uint8_t*>(&cfg.Video);
  // Only video bytes 12 to 139 change, to channel 3's 0x13, so of the four channels only the last
  // channel's 128-byte extract is stored.
  for (std::size_t i = 0; i < sizeof cfg.Video; ++i)
    ASSERT_EQ(video[i], (i >= 12 && i < 140) ? 0x13 : 0xEE) << "video byte " << i;
  const auto* audio = reinterpret_cast<const uint8_t*>(&cfg.Audio);
  // Likewise only audio bytes 8 to 39 take channel 3's 0x23.
  for (std::size_t i = 0; i < sizeof cfg.Audio; ++i)
    ASSERT_EQ(audio[i], (i >= 8 && i < 40) ? 0x23 : 0xEE) << "audio byte " << i;
  EXPECT_EQ(cfg.Net.DataPort, int32_t(0xEEEEEEEE));  // nothing else is touched
}

TEST(Login, RequestRoundTripOnTheDeviceSide) {
  TCmdPkt p;
  ASSERT_TRUE(vz::BuildLoginRequest({std::string(20, 'n'), "pw", "cam-1", 1}, p));
  vz::TLoginRequest got;
  ASSERT_TRUE(vztest::ParseLoginRequest(p, got));
  EXPECT_EQ(got.UserName, std::string(20, 'n'));  // full field, not run into the password
  EXPECT_EQ(got.Password, "pw");
  EXPECT_EQ(got.SvrAddr, "cam-1");
  EXPECT_EQ(got.StreamFlag, 1);
  // The device-side parser checks the code, so the same packet under code 34 is refused.
  p.Head.Cmd = 34;
  EXPECT_FALSE(vztest::ParseLoginRequest(p, got));
}

// Codes 14 and 15 are accepted with any channel from 0 up; a negative channel, INT32_MIN included,
// and code 13 are refused.
TEST(DevicePackets, AlarmEventsWithNegativeChannelsAreIgnored) {
  const struct {
    uint32_t cmd;
    int32_t channel;
    bool ok;
  } cases[] = {{14, 0, true}, {15, 3, true}, {14, -1, false}, {15, INT32_MIN, false}, {13, 0, false}};
  for (const auto& c : cases) {
    TCmdPkt p;
    vztest::BuildAlarmEvent({c.cmd, vz::Alm_DigitalInput, 1234567, c.channel, 1}, p);
    vz::TAlarmEvent ev;
    ASSERT_EQ(vz::ParseAlarmEvent(p, ev), c.ok) << c.cmd << " " << c.channel;
    if (!c.ok) continue;
    // Fixed offsets on the wire: the type at 24 (Alm_DigitalInput reads 2), the time at 28 and the
    // last builder argument at 56.
    EXPECT_EQ(vz::PktGetI32(p, 24), 2);
    EXPECT_EQ(vz::PktGetU32(p, 28), 1234567u);
    EXPECT_EQ(vz::PktGetI32(p, 56), 1);
    EXPECT_EQ(ev.Channel, c.channel);
    EXPECT_EQ(ev.Type, 2);
  }
}

// The device side reads the PTZ packet's second and fifth builder arguments back as Addr and
// Extra, with Serial false.
TEST(DevicePackets, PtzAndSerialAsTheDeviceReadsThem) {
  TCmdPkt p;
  vz::BuildPtz(4, 200, 6, 7, 8, p);
  vztest::TPtzRequest r;
  ASSERT_TRUE(vztest::ParsePtz(p, r));
  EXPECT_FALSE(r.Serial);
  EXPECT_EQ(r.Addr, 200);
  EXPECT_EQ(r.Extra, 8);

  const uint8_t data[] = {0xFF, 0x01, 0x00, 0x08};
  ASSERT_TRUE(vz::BuildSerial(data, sizeof data, p));
  ASSERT_TRUE(vztest::ParsePtz(p, r));
  EXPECT_TRUE(r.Serial);
  // The serial payload comes back with its exact length, its zero byte included.
  EXPECT_EQ(r.Data, std::string("\xFF\x01\x00\x08", 4));

  // A length the packet cannot hold is refused, not trusted.
  for (int32_t len : {-1, 101, INT32_MAX}) {
    // The length field at offset 128 is overwritten with values the packet cannot hold, and each
    // one must be refused.
    vz::PktPutI32(p, 128, len);
    EXPECT_FALSE(vztest::ParsePtz(p, r)) << len;
  }
}

// The remote name comes out as "/img.img" whatever the local path, while size and CRC pass through
// unchanged.
TEST(DevicePackets, FirmwareBeginAsTheDeviceReadsIt) {
  TCmdPkt p;
  ASSERT_TRUE(vz::BuildFirmwareBegin(8, 16385, "/home/u/fw.img", 0xAABBCCDD, p));
  vztest::TFirmwareBegin fw;
  ASSERT_TRUE(vztest::ParseFirmwareBegin(p, fw));
  EXPECT_EQ(fw.ImageType, 8u);
  EXPECT_EQ(fw.FileSize, 16385u);
  EXPECT_EQ(fw.LocalPath, "/home/u/fw.img");
  EXPECT_EQ(fw.RemoteName, "/img.img");
  EXPECT_EQ(fw.Crc, 0xAABBCCDDu);
  // Overwriting the word at offset 24 with 5 makes the device side refuse the packet.
  vz::PktPutU32(p, 24, 5);
  EXPECT_FALSE(vztest::ParseFirmwareBegin(p, fw));
}

// Thirty entries of 40 bytes start at offset 24, each with a 32-byte SSID and then the signal
// byte, so entry 29 sits at 1184.
TEST(DevicePackets, SiteSurveyCarriesThirtyEntries) {
  vz::TSiteSurveyEntry sent[30]{};
  for (int i = 0; i < 30; ++i) {
    ASSERT_TRUE(vz::SetStrField(sent[i].Ssid, "net" + std::to_string(i)));
    sent[i].Signal = uint8_t(i);
    sent[i].Cipher = 2;
  }
  TCmdPkt p;
  vztest::BuildSiteSurvey(sent, p);
  EXPECT_EQ(vz::PktGetStr(p, 24 + 40 * 29, 32), "net29");
  EXPECT_EQ(vz::PktGetU8(p, 24 + 40 * 29 + 32), 29);
  vz::TSiteSurveyEntry got[30];
  ASSERT_TRUE(vz::ParseSiteSurvey(p, got));
  // The sent array is zero-initialised, so comparing whole entries also checks that
  // ParseSiteSurvey fills every byte, padding included.
  EXPECT_EQ(std::memcmp(got, sent, sizeof got), 0);
  p.Head.Cmd = 37;
  // Under code 37 the same packet is refused, so the parser checks the code.
  EXPECT_FALSE(vz::ParseSiteSurvey(p, got));
}

}  // namespace
