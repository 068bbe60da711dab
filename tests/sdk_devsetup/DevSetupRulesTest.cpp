// The configuration dialog's rules without a window: what is accepted as an
// address, a key or a firmware image, and the numbers the pages clamp.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "DevSetupRules.h"
#include "DevicePackets.h"
#include "vz_protocol.h"
#include "vz_values.h"

namespace {

using namespace vzsdk;

TEST(DevSetupRules, Addresses) {
  struct Case {
    const char* text;
    // Expected results of IsIPv4Text, IsMacText, IsHostText and IsEmailText, in that order.
    bool ip, mac, host, email;
  } cases[] = {
      {"192.168.1.10", true, false, true, false},
      {"0.0.0.0", true, false, true, false},
      {"255.255.255.255", true, false, true, false},
      {"256.1.1.1", false, false, true, false},   // three dots, no '@': a host name
      {"1.2.3", false, false, true, false},
      {"1.2.3.4.5", false, false, true, false},
      {"1..3.4", false, false, true, false},
      {" 1.2.3.4", false, false, true, false},
      {"1.2.3.-4", false, false, true, false},
      {"", false, false, false, false},
      {"00:1A:2b:3C:4d:FF", false, true, false, false},
      {"00:1A:2b:3C:4d", false, false, false, false},
      {"00:1A:2b:3C:4d:1FF", false, false, false, false},
      {"00:1A:2b:3C:4d:GG", false, false, false, false},
      {"ftp.example.org", false, false, true, false},
      {"example.org", false, false, false, false},
      {"me@ftp.example.org", false, false, false, true},
      {"a@b.c", false, false, false, true},
      {"a@.bc", false, false, false, false},
      {"a@bc.", false, false, false, false},
      {"a@b", false, false, false, false},
      {"@b.cd", false, false, false, false},
      {"a@b.c@d.e", false, false, false, false},
      {"a b@c.de", false, false, false, false},
      {" a@c.de", false, false, false, false},
      {"a(b)@c.de", false, false, false, false},
      {"a:b@c.de", false, false, false, false},
      {"j\xC3\xBCrg@c.de", false, false, false, false},
      {"J\xC3\x9CRG@C.DE", false, false, false, false},
      {"Upper@Case.DE", false, false, false, true},
  };
  // Every expectation streams the text, so a failing row names itself.
  for (const Case& c : cases) {
    EXPECT_EQ(IsIPv4Text(c.text), c.ip) << c.text;
    EXPECT_EQ(IsMacText(c.text), c.mac) << c.text;
    EXPECT_EQ(IsHostText(c.text), c.host) << c.text;
    EXPECT_EQ(IsEmailText(c.text), c.email) << c.text;
  }
}

// Sweeps every length from 0 to 70. WEP accepts only 5, 10, 13, 16, 26 and 32. WPA accepts 8 to
// 63. No encryption accepts any length. The access point password accepts 8 to 29.
TEST(DevSetupRules, WiFiKeyLengths) {
  for (std::size_t n = 0; n <= 70; ++n) {
    const bool wep = n == 5 || n == 10 || n == 13 || n == 16 || n == 26 || n == 32;
    EXPECT_EQ(WiFiKeyLengthOk(weWEP, n), wep) << n;
    EXPECT_EQ(WiFiKeyLengthOk(weWPA, n), n >= 8 && n <= 63) << n;
    EXPECT_TRUE(WiFiKeyLengthOk(weNone, n));
    EXPECT_EQ(WiFiApPasswordOk(n), n >= 8 && n <= 29) << n;
  }
}

// The model string decides which magic values pass. "8100" refuses two of the four known magics,
// and "7100" accepts exactly those two while refusing the other two. "IPC" accepts all four. A
// magic outside the four is icUnknownImage whatever the model.
TEST(DevSetupRules, FirmwareImageByModel) {
  struct Case {
    uint32_t magic;
    const char* model;
    TImageCheck check;
    uint32_t type;
  } cases[] = {
      {0xE1A00000u, "8100", icAccepted, 2},     {0x4D475A80u, "8100", icAccepted, 8},
      {0x56190527u, "8100", icModelRefuses, 0}, {0x01005350u, "8100", icModelRefuses, 0},
      {0xE1A00000u, "7100", icModelRefuses, 0}, {0x4D475A80u, "7100", icModelRefuses, 0},
      {0x56190527u, "7100", icAccepted, 2},     {0x01005350u, "7100", icAccepted, 6},
      {0xE1A00000u, "IPC", icAccepted, 2},      {0x4D475A80u, "", icAccepted, 8},
      {0x56190527u, "IPC", icAccepted, 2},      {0x01005350u, "IPC", icAccepted, 6},
      {0x12345678u, "IPC", icUnknownImage, 0},  {0u, "8", icUnknownImage, 0},
  };
  for (const Case& c : cases) {
    // Reset for every case, so a refused image must leave the type at 0.
    uint32_t type = 0;
    EXPECT_EQ(CheckFirmwareImage(c.magic, c.model, &type), c.check) << std::hex << c.magic << " " << c.model;
    EXPECT_EQ(type, c.type) << std::hex << c.magic << " " << c.model;
  }
}

TEST(DevSetupRules, NumbersAreClampedWhereTheyAreWritten) {
  // Rates above the ceiling come back as 4096.
  EXPECT_EQ(ClampBitRateKbps("9000"), 4096);
  // Below the floor, and text that is not a number, both give 128.
  EXPECT_EQ(ClampBitRateKbps("50"), 128);
  EXPECT_EQ(ClampBitRateKbps("abc"), 128);
  EXPECT_EQ(ClampBitRateKbps("99999999999999"), 128);  // does not fit: not a number
  EXPECT_EQ(ClampBitRateKbps("1024"), 1024);
  // The kbps value is multiplied by 1024 and capped at 4096 * 1024, so 2'000'000'000 cannot
  // overflow the field.
  EXPECT_EQ(BitRateFromKbps(2'000'000'000), 4096 * 1024);  // no overflow of the i32 field
  EXPECT_EQ(BitRateFromKbps(512), 512 * 1024);
  // The frame rate is capped at 60. Empty or non-numeric text gives the default passed in.
  EXPECT_EQ(ClampFrameRate("300", 25), 60);
  EXPECT_EQ(ClampFrameRate("", 25), 25);
  EXPECT_EQ(ClampKeyInterval("x", 120), 120);
  // An out-of-range 70000 and a zero port both give the default. A valid port is taken as written.
  EXPECT_EQ(PortOr("70000", 80), 80);
  EXPECT_EQ(PortOr("8080", 80), 8080);
  EXPECT_EQ(PortOr("0", 554), 554);
  // Preset codes with their bit rates in kbps. The two V-sizes give 0, meaning no preset rate.
  struct Preset {
    int code, kbps;
  } presets[] = {{vz::P352x288, 512}, {vz::N352x240, 512}, {vz::P176x144, 128}, {vz::N176x120, 128},
                 {vz::P720x576, 2048}, {vz::N704x240, 2048}, {vz::V1920x1080, 0}, {vz::V640x480, 0}};
  for (const Preset& p : presets) EXPECT_EQ(PresetBitRateKbps(p.code), p.kbps) << p.code;
}

// The network preset picks the rate from the width: 1920 gives 4194304, 1280 gives 2097152 and 640
// gives 1048576. Any other width, such as 704, keeps the rate already set. The WiFi preset sets 15
// fps and 1048576 whatever the width. Every case sets the same sub-stream values.
TEST(DevSetupRules, VideoPresets) {
  struct Case {
    TVideoPreset preset;
    int width, fps, bitRate;
  } cases[] = {{vpNetwork, 1920, 30, 4194304}, {vpNetwork, 1280, 30, 2097152}, {vpNetwork, 640, 30, 1048576},
               {vpNetwork, 704, 30, 777}, {vpWiFi, 1920, 15, 1048576}, {vpWiFi, 704, 15, 1048576}};
  for (const Case& c : cases) {
    vz::TVideoCfg v{};
    v.Width = c.width;
    // Seeded with 777 so that a preset leaving the rate untouched shows up in the expectation.
    v.BitRate = 777;
    ApplyVideoPreset(v, c.preset);
    EXPECT_EQ(v.FrameRate, c.fps) << c.width;
    EXPECT_EQ(v.BitRate, c.bitRate) << c.width;
    EXPECT_EQ(v.SubResolution, 14);
    EXPECT_EQ(v.SubFrameRate, 30);
    EXPECT_EQ(v.SubBitRate, 393216);
  }
}

TEST(DevSetupRules, ListsFromCapabilityMasks) {
  const uint64_t mask = (1ull << vz::V640x480) | (1ull << vz::V1280x720);
  // The codes come back in the order shown, V1280x720 before V640x480.
  EXPECT_EQ(ResolutionCodes(mask), (std::vector<int>{vz::V1280x720, vz::V640x480}));
  // The bounds and bits beyond the table carry no size and are not offered.
  EXPECT_TRUE(ResolutionCodes((1ull << 0) | (1ull << 26) | (1ull << 40) | (1ull << 63)).empty());
  // With every bit set, only codes 0, 1 and 2 are offered.
  EXPECT_EQ(CodecCodes(0xFFFFFFFFu), (std::vector<int>{0, 1, 2}));
  vz::TDevInfo info{};
  // Pairs of the reported count and the count expected back. Zero and negative counts give 1, and
  // counts above 4 give 4.
  for (auto [reported, bounded] : {std::pair{0, 1}, {1, 1}, {4, 4}, {64, 4}, {-3, 1}}) {
    info.VideoChannels = reported;
    EXPECT_EQ(VideoChannelCount(info), bounded) << reported;
  }
  // Audio channels follow the same upper bound of 4.
  info.AudioChannels = 200;
  EXPECT_EQ(AudioChannelCount(info), 4);
}

TEST(DevSetupRules, SoundLevelAndMeter) {
  // Packs each 16-bit sample low byte first into a buffer one byte longer than the samples need.
  auto level = [](std::vector<uint16_t> samples) {
    // The spare byte is 0x7F rather than 0, so it would change the level if it were read as half a
    // sample.
    std::vector<uint8_t> bytes(samples.size() * 2 + 1, 0x7F);  // a trailing odd byte
    for (std::size_t i = 0; i < samples.size(); ++i) {
      bytes[2 * i] = samples[i] & 0xFF;
      bytes[2 * i + 1] = samples[i] >> 8;
    }
    return SoundLevel(bytes.data(), bytes.size());
  };
  EXPECT_EQ(level({0, 0}), 0);
  EXPECT_EQ(level({127 * 10}), 10);
  // 0xFFFF - 381 is -382 as a signed sample, and 382 / 127 = 3. The 254 sample gives only 2, so
  // the expected value matches the largest magnitude divided by 127.
  EXPECT_EQ(level({0xFFFF - 127 * 3, 254}), 3);
  EXPECT_EQ(level({0x7FFF}), 255);  // 32767 / 127 = 258, clamped to the meter
  // A null buffer gives level 0 whatever length is passed.
  EXPECT_EQ(SoundLevel(nullptr, 10), 0);
  // The expected values follow height - round(level * height / 255) - 5. Level 0 gives 95 and
  // level 255 gives -5.
  EXPECT_EQ(MeterY(0, 100), 95);
  EXPECT_EQ(MeterY(255, 100), -5);
  EXPECT_EQ(MeterY(128, 100), 100 - 50 - 5);  // 50.2 rounds to 50
  // A level above 255 lands where 255 does.
  EXPECT_EQ(MeterY(1000, 100), -5);
}

TEST(DevSetupRules, Recipients) {
  std::string joined;
  int bad = 0;
  // Entries are trimmed, empty ones are skipped, and the rest are joined with '/'.
  EXPECT_TRUE(JoinRecipients({"a@b.cd", "", "  e@f.gh "}, joined, bad));
  EXPECT_EQ(joined, "a@b.cd/e@f.gh");
  EXPECT_FALSE(JoinRecipients({"a@b.cd", "nope"}, joined, bad));
  // bad holds the index of the first refused entry, here 1.
  EXPECT_EQ(bad, 1);
  // Too long for the field: refused, never cut.
  std::vector<std::string> many(40, "someone@example.org");
  EXPECT_FALSE(JoinRecipients(many, joined, bad));
  // -1 marks refusal for length rather than for a bad entry.
  EXPECT_EQ(bad, -1);
  // Splitting drops the empty piece between two slashes.
  EXPECT_EQ(SplitRecipients("a@b.cd//e@f.gh"), (std::vector<std::string>{"a@b.cd", "e@f.gh"}));
}

TEST(DevSetupRules, SiteSurveyRows) {
  // A zeroed table, so the entries not set below have signal and channel 0.
  vz::TSiteSurveyEntry entries[vz::pkt::kSiteSurveyEntries]{};
  std::memset(entries[0].Ssid, 'N', sizeof entries[0].Ssid);  // fills the field, no terminator
  entries[0].Signal = 100;
  entries[0].Encryption = 2;
  std::strcpy(entries[1].Ssid, "skipped");  // signal and channel 0
  std::strcpy(entries[2].Ssid, "weak");
  entries[2].Channel = 6;
  entries[2].Signal = 19;
  vz::TCmdPkt pkt{};
  vztest::BuildSiteSurvey(entries, pkt);
  // The whole packet is handed over as raw bytes, as if received.
  const auto* bytes = reinterpret_cast<const uint8_t*>(&pkt);
  const auto rows = SurveyRows(bytes, sizeof pkt);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].Ssid, std::string(32, 'N'));
  // Signal 100 maps to icon 4, and signal 19 to icon 0.
  EXPECT_EQ(rows[0].SignalIcon, 4);
  EXPECT_EQ(rows[0].Encryption, 2);
  EXPECT_EQ(rows[1].Ssid, "weak");
  EXPECT_EQ(rows[1].SignalIcon, 0);
  // One byte short of a whole packet gives no rows at all.
  EXPECT_TRUE(SurveyRows(bytes, sizeof pkt - 1).empty());
  // The same bytes under another command number are not a site survey either.
  pkt.Head.Cmd = 37;
  EXPECT_TRUE(SurveyRows(bytes, sizeof pkt).empty());
}

TEST(DevSetupRules, TimedRebootAndYears) {
  vz::TDevInfo info{};
  // With every-N-days, the expected fields are RebootDays 12 and the interval passed, 7.
  WriteTimedReboot(info, vz::dsEveryNDays, 3, 30, 7);
  EXPECT_EQ(info.RebootDays, 12);
  EXPECT_EQ(info.RebootInterval, 7);
  // With a weekday the interval is cleared, and hour 25 and minute 61 are clamped to 23 and 59.
  WriteTimedReboot(info, vz::dsMonday, 25, 61, 7);
  EXPECT_EQ(info.RebootInterval, 0);
  EXPECT_EQ(info.RebootHour, 23);
  EXPECT_EQ(info.RebootMinute, 59);
  // Accepted years run from 1971 to 2036. Both edges are checked from each side.
  EXPECT_FALSE(DeviceYearOk(1970));
  EXPECT_TRUE(DeviceYearOk(1971));
  EXPECT_TRUE(DeviceYearOk(2036));
  EXPECT_FALSE(DeviceYearOk(2037));
}

}  // namespace
