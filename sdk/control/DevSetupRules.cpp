/*
 * Holds the stateless checks, conversions and clamps behind the configuration pages: text
 * validators, site survey rows, firmware image matching, number boxes with their ranges, video
 * presets, sound levels, meter heights, recipient lists and rectangle scaling. Numbers typed as
 * text go through NumberOr, which needs the whole trimmed text to be decimal, and the clamps then
 * force each page's range.
 */
#include "DevSetupRules.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "vz_fields.h"
#include "vz_protocol.h"
#include "vz_values.h"

namespace vzsdk {

namespace {

// There is always at least one part, and empty parts are kept: "" gives one empty part, and "1..2"
// gives "1", "", "2".
std::vector<std::string_view> Split(std::string_view text, char sep) {
  std::vector<std::string_view> parts;
  std::size_t from = 0;
  for (;;) {
    const std::size_t at = text.find(sep, from);
    parts.push_back(text.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from));
    if (at == std::string_view::npos) return parts;
    from = at + 1;
  }
}

// Fails on empty text, trailing characters and values outside int, because the whole text must be
// consumed without error.
bool ParseInt(std::string_view text, int base, int& out) {
  if (text.empty()) return false;
  const char* end = text.data() + text.size();
  const auto r = std::from_chars(text.data(), end, out, base);
  return r.ec == std::errc() && r.ptr == end;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Kilobit range of the bit-rate boxes.
constexpr int kMinKbps = 128;
constexpr int kMaxKbps = 4096;
constexpr int kMaxChannels = vz::pkt::kLoginExtractChannels;

}  // namespace

bool IsIPv4Text(std::string_view text) {
  if (text.empty() || text.find_first_not_of("0123456789.") != std::string_view::npos) return false;
  const auto parts = Split(text, '.');
  if (parts.size() != 4) return false;
  for (std::string_view p : parts) {
    int v = 0;
    if (p.size() > 3 || !ParseInt(p, 10, v) || v > 255) return false;
  }
  return true;
}

bool IsMacText(std::string_view text) {
  const auto parts = Split(text, ':');
  if (parts.size() != 6) return false;
  for (std::string_view p : parts) {
    int v = 0;
    // from_chars accepts a sign, so v < 0 catches "-1"; each part is one or two hex digits.
    if (p.size() > 2 || !ParseInt(p, 16, v) || v < 0 || v > 255) return false;
  }
  return true;
}

bool IsHostText(std::string_view text) {
  if (IsIPv4Text(text)) return true;
  // Anything else needs at least two dots and no '@': "a.b.c" passes, "b.c" fails.
  return std::count(text.begin(), text.end(), '.') >= 2 && text.find('@') == std::string_view::npos;
}

std::string TrimText(std::string_view text) {
  std::size_t b = 0, e = text.size();
  while (b < e && IsBlank(text[b])) ++b;
  while (e > b && IsBlank(text[e - 1])) --e;
  return std::string(text.substr(b, e - b));
}

bool IsEmailText(std::string_view text) {
  // Only the emptiness test uses the trimmed text, so a leading or trailing space still fails the
  // character test below.
  if (TrimText(text).empty()) return false;
  const std::string s = Lower(text);
  if (s.find_first_of(" ?[]():") != std::string::npos) return false;
  if (s.find("\xC3\xBC") != std::string::npos || s.find("\xC3\x9C") != std::string::npos) return false;
  const std::size_t at = s.find('@');
  if (at == std::string::npos || s.find('@', at + 1) != std::string::npos) return false;
  if (at == 0 || at + 1 == s.size()) return false;
  const std::string domain = s.substr(at + 1);
  if (domain.size() < 2) return false;
  const std::size_t dot = domain.find('.');
  return dot != std::string::npos && dot != 0 && dot + 1 != domain.size();
}

bool WiFiKeyLengthOk(int32_t encryption, std::size_t length) {
  switch (encryption) {
    case weWEP:
      return length == 5 || length == 10 || length == 13 || length == 16 || length == 26 || length == 32;
    case weWPA:
      return length >= 8 && length <= 63;
    // For any other encryption value, every length is accepted, including zero.
    default:
      return true;
  }
}

bool WiFiApPasswordOk(std::size_t length) { return length >= 8 && length <= 29; }

std::vector<TSurveyRow> SurveyRows(const uint8_t* reply, std::size_t length) {
  std::vector<TSurveyRow> rows;
  // A reply shorter than one command packet, or one that does not parse, gives no rows.
  if (reply == nullptr || length < vz::kPktSize) return rows;
  vz::TCmdPkt pkt;
  std::memcpy(&pkt, reply, sizeof pkt);
  vz::TSiteSurveyEntry entries[vz::pkt::kSiteSurveyEntries];
  if (!vz::ParseSiteSurvey(pkt, entries)) return rows;
  for (const vz::TSiteSurveyEntry& e : entries) {
    // Slots with neither a signal nor a channel are taken as unused.
    if (e.Signal == 0 && e.Channel == 0) continue;
    TSurveyRow r;
    r.Ssid = vz::GetStrField(e.Ssid);
    r.NetType = e.NetType;
    r.Encryption = e.Encryption;
    r.Auth = e.Auth;
    r.Cipher = e.Cipher;
    // The signal is capped at 99 and divided by 20, which gives icons 0 to 4: 75 gives 3, and 120
    // gives 4.
    r.SignalIcon = std::min<int>(e.Signal, 99) / 20;
    rows.push_back(std::move(r));
  }
  return rows;
}

bool DeviceYearOk(int year) { return year >= 1971 && year <= 2036; }

TImageCheck CheckFirmwareImage(uint32_t magic, std::string_view model, uint32_t* imageType) {
  struct TImage {
    uint32_t Magic;
    uint32_t Type;
    char Family;  // the model family that takes it, besides the others
  };
  static constexpr TImage kImages[] = {
      {0xE1A00000u, 2, '8'}, {0x4D475A80u, 8, '8'}, {0x56190527u, 2, '7'}, {0x01005350u, 6, '7'}};
  for (const TImage& im : kImages) {
    if (im.Magic != magic) continue;
    // The model's first character is its family. Families '8' and '7' take only the images listed
    // for them; any other model, including an empty one, takes every listed image.
    const char family = model.empty() ? '\0' : model.front();
    if ((family == '8' || family == '7') && family != im.Family) return icModelRefuses;
    if (imageType != nullptr) *imageType = im.Type;
    return icAccepted;
  }
  return icUnknownImage;
}

int NumberOr(std::string_view text, int def) {
  const std::string t = TrimText(text);
  int v = 0;
  // " 12 " gives 12, while "12k" and "" give def.
  return ParseInt(t, 10, v) ? v : def;
}

// Text that does not parse becomes the minimum: "abc" gives 128, and "9000" gives 4096.
int ClampBitRateKbps(std::string_view text) { return std::clamp(NumberOr(text, kMinKbps), kMinKbps, kMaxKbps); }

int32_t BitRateFromKbps(int kbps) { return std::clamp(kbps, kMinKbps, kMaxKbps) * 1024; }

int PresetBitRateKbps(int code) {
  switch (code) {
    case vz::P352x288:
    case vz::N352x240:
      return 512;
    case vz::P176x144:
    case vz::N176x120:
      return 128;
    case vz::P720x576: case vz::P720x288: case vz::P704x576: case vz::P704x288:
    case vz::N720x480: case vz::N720x240: case vz::N704x480: case vz::N704x240:
      return 2048;
    default:
      return 0;
  }
}

int ClampFrameRate(std::string_view text, int def) { return std::clamp(NumberOr(text, def), 1, 60); }

int ClampKeyInterval(std::string_view text, int def) { return std::clamp(NumberOr(text, def), 1, 1000); }

int PortOr(std::string_view text, int def) {
  const int v = NumberOr(text, def);
  // An out-of-range value gives def, not a clamped value: "0" and "70000" both return def.
  return v >= 1 && v <= 65535 ? v : def;
}

void ApplyVideoPreset(vz::TVideoCfg& cfg, TVideoPreset preset) {
  if (preset == vpNetwork) {
    cfg.FrameRate = 30;
    // Other widths keep their bit rate; the sub-stream settings below are the same for both
    // presets.
    if (cfg.Width == 1920) {
      cfg.BitRate = 4194304;
    } else if (cfg.Width == 1280) {
      cfg.BitRate = 2097152;
    } else if (cfg.Width == 640) {
      cfg.BitRate = 1048576;
    }
  } else {
    cfg.FrameRate = 15;
    cfg.BitRate = 1048576;
  }
  cfg.SubResolution = vz::V320x240;
  cfg.SubFrameRate = 30;
  cfg.SubBitRate = 393216;
}

std::vector<int> ResolutionCodes(uint64_t mask) {
  std::vector<int> codes;
  // The walk runs from the highest code down, so the highest code comes first; a code needs its
  // mask bit and a known size.
  for (int code = vz::StandardExMax; code >= 0; --code) {
    int w = 0, h = 0;
    if ((mask >> code) & 1u && vz::StandardExToSize(code, w, h)) codes.push_back(code);
  }
  return codes;
}

std::vector<int> CodecCodes(uint32_t mask) {
  std::vector<int> codes;
  for (int code = vz::MPEG4; code <= vz::H264; ++code) {
    if ((mask >> code) & 1u) codes.push_back(code);
  }
  return codes;
}

// A device that reports 0 channels still counts as one.
int VideoChannelCount(const vz::TDevInfo& info) { return std::clamp<int>(info.VideoChannels, 1, kMaxChannels); }

int AudioChannelCount(const vz::TDevInfo& info) { return std::clamp<int>(info.AudioChannels, 1, kMaxChannels); }

int SoundLevel(const uint8_t* pcm, std::size_t length) {
  if (pcm == nullptr) return 0;
  int largest = 0;
  for (std::size_t i = 0; i + 1 < length; i += 2) {
    // Samples are little-endian 16-bit values. Above 0x7FFF they are negative, and 0xFFFF - s
    // gives their size: bytes 00 80 give 32767, and 32767 / 127 = 258, which clamps to 255.
    const int s = pcm[i] | (pcm[i + 1] << 8);
    const int count = s > 0x7FFF ? 0xFFFF - s : (s == 0 ? 1 : s);
    largest = std::max(largest, count);
  }
  return std::clamp(largest / 127, 0, 255);
}

int MeterY(int value, int height) {
  const int v = std::clamp(value, 0, 255);
  // height - v * height / 255 - 5, rounded to the nearest pixel
  const int scaled = (2 * v * height + 255) / (2 * 255);
  return height - scaled - 5;
}

bool JoinRecipients(const std::vector<std::string>& lines, std::string& joined, int& badLine) {
  joined.clear();
  badLine = -1;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string line = TrimText(lines[i]);
    // Blank lines are skipped; the first line that is not an e-mail address stops the join, with
    // its index in badLine.
    if (line.empty()) continue;
    if (!IsEmailText(line)) {
      badLine = static_cast<int>(i);
      return false;
    }
    if (!joined.empty()) joined += '/';
    joined += line;
  }
  // A joined list too long for the record fails with badLine still -1, which tells it apart from a
  // bad address.
  return joined.size() <= sizeof(vz::TEmailCfg::Recipients) - 1;
}

std::vector<std::string> SplitRecipients(std::string_view stored) {
  std::vector<std::string> out;
  for (std::string_view p : Split(stored, '/')) {
    if (!p.empty()) out.emplace_back(p);
  }
  return out;
}

namespace {

int Scale(int v, int to, int from) {
  if (from <= 0) return 0;
  // Rounds to the nearest integer using 64-bit arithmetic: Scale(7, 576, 240) = (8064 + 240) / 480
  // = 17, against an exact 16.8.
  return static_cast<int>((static_cast<int64_t>(v) * to * 2 + from) / (2 * static_cast<int64_t>(from)));
}

float Fraction(float f) { return f >= 0.0f ? (f <= 1.0f ? f : 1.0f) : 0.0f; }  // NaN fails both tests

}  // namespace

TAreaRect AreaToPicture(const TAreaRect& e, int panelW, int panelH, int picW, int picH) {
  if (panelW <= 0 || panelH <= 0 || picW <= 0 || picH <= 0) return {};
  return {Scale(e.Left, picW, panelW), Scale(e.Top, picH, panelH), Scale(e.Right, picW, panelW),
          Scale(e.Bottom, picH, panelH)};
}

TAreaRect AreaFromPicture(const TAreaRect& p, int panelW, int panelH, int picW, int picH) {
  if (panelW <= 0 || panelH <= 0 || picW <= 0 || picH <= 0) return {};
  auto clampTo = [](int v, int max) { return std::clamp(v, 0, max); };
  // Pixels outside the picture are first moved onto its edge, so they land on the panel border.
  return {Scale(clampTo(p.Left, picW), panelW, picW), Scale(clampTo(p.Top, picH), panelH, picH),
          Scale(clampTo(p.Right, picW), panelW, picW), Scale(clampTo(p.Bottom, picH), panelH, picH)};
}

TAreaRect AreaFromFractions(float left, float top, float right, float bottom, int panelW, int panelH) {
  // Each fraction is clamped to 0 ... 1 and rounded: 0.5 on a 352-pixel panel gives 176.
  auto at = [](float f, int size) { return static_cast<int>(Fraction(f) * static_cast<float>(size) + 0.5f); };
  return {at(left, panelW), at(top, panelH), at(right, panelW), at(bottom, panelH)};
}

void FixRecPeriod(int& startMin, int& stopMin, bool startChanged) {
  constexpr int kLast = 23 * 60 + 59;
  startMin = std::clamp(startMin, 0, kLast);
  stopMin = std::clamp(stopMin, 0, kLast);
  // Minutes are clamped to 0 ... 1439. A changed start at or after the stop pushes the stop an
  // hour later, capped at 1439, so start 600 with stop 500 gives stop 660. A changed stop at or
  // before the start pulls the start an hour earlier, floored at 0.
  if (startChanged && startMin >= stopMin) stopMin = std::min(startMin + 60, kLast);
  if (!startChanged && stopMin <= startMin) startMin = std::max(stopMin - 60, 0);
}

void ClearRecSchedule(vz::TRecCfg& rec) {
  for (auto& day : rec.Schedule) {
    for (auto& period : day) period.Enabled = 0;
  }
}

void SameForEveryDay(vz::TRecCfg& rec) {
  // Day 0 is the pattern copied into every other day, period by period.
  for (std::size_t d = 1; d < std::size(rec.Schedule); ++d) {
    for (std::size_t p = 0; p < std::size(rec.Schedule[d]); ++p) {
      const vz::TRecPeriod& from = rec.Schedule[0][p];
      vz::TRecPeriod& to = rec.Schedule[d][p];
      to.Enabled = from.Enabled;
      to.StartHour = from.StartHour;
      to.StartMinute = from.StartMinute;
      to.EndHour = from.EndHour;
      to.EndMinute = from.EndMinute;
    }
  }
}

void WriteTimedReboot(vz::TDevInfo& info, int daySet, int hour, int minute, int intervalDays) {
  info.RebootDays = static_cast<uint8_t>(std::clamp(daySet, 0, static_cast<int>(vz::dsEveryNDays)));
  info.RebootHour = static_cast<uint8_t>(std::clamp(hour, 0, 23));
  info.RebootMinute = static_cast<uint8_t>(std::clamp(minute, 0, 59));
  // The interval is kept only for every-N-days, clamped to 1 ... 255; any other day set stores 0.
  info.RebootInterval =
      daySet == vz::dsEveryNDays ? static_cast<uint8_t>(std::clamp(intervalDays, 1, 255)) : uint8_t{0};
}

}  // namespace vzsdk
