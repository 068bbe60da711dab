#pragma once
// Rules of the device configuration dialog that need no window: the
// validation of what the user typed, the numbers the pages clamp or preset,
// the lists offered from the device's capability masks, the firmware image
// check and the level meters' arithmetic. Everything here takes values the
// device or the user handed us and answers with a plain verdict.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "vz_records.h"

namespace vzsdk {

// ---- addresses and names

// Only digits and dots; four dot-separated parts, each 0 ... 255.
bool IsIPv4Text(std::string_view text);
// Six parts separated by ':', each a hexadecimal number 0 ... 255.
bool IsMacText(std::string_view text);
// A valid IPv4 address, or a text with at least two dots and no '@'.
bool IsHostText(std::string_view text);
// Compared in lower case: no space anywhere, none of "?", "ü", "[", "]",
// "(", ")", ":"; exactly one '@', neither first nor last; the domain at
// least two characters with a '.' that is neither its first nor its last.
bool IsEmailText(std::string_view text);
// Trims blanks (space, tab, CR, LF) on both sides.
std::string TrimText(std::string_view text);

// ---- Wi-Fi

enum TWiFiEncryption : int32_t { weNone = 0, weWEP = 1, weWPA = 2 };
// WEP keys of 5, 10, 13, 16, 26 or 32 characters; WPA 8 ... 63; no
// encryption takes any key.
bool WiFiKeyLengthOk(int32_t encryption, std::size_t length);
// Access-point password: 8 ... 29 characters.
bool WiFiApPasswordOk(std::size_t length);

// One row of a site survey shown to the user.
struct TSurveyRow {
  std::string Ssid;
  int NetType = 0;  // 0 Infra, 1 Adhoc
  int Encryption = 0;  // 0 none, 1 WEP, 2 WPA
  int Auth = 0;
  int Cipher = 0;
  int SignalIcon = 0;  // min(signal, 99) div 20: 0 ... 4
};
// The rows of a site-survey reply packet (1460 bytes): empty unless it
// carries command 36; entries whose signal and channel are both 0 are
// skipped; an SSID that fills its field is read without a terminator.
std::vector<TSurveyRow> SurveyRows(const uint8_t* reply, std::size_t length);

// ---- time

// The device clock takes the years 1971 ... 2036.
bool DeviceYearOk(int year);

// ---- firmware

enum TImageCheck { icAccepted, icUnknownImage, icModelRefuses };
// The image type of a firmware file's first four bytes (little-endian):
// 0xE1A00000 and 0x56190527 give 2, 0x4D475A80 gives 8, 0x01005350 gives 6;
// a model starting with "8" takes only the first two of the table
// (0xE1A00000, 0x4D475A80), one starting with "7" only the last two.
TImageCheck CheckFirmwareImage(uint32_t magic, std::string_view model, uint32_t* imageType);

// ---- numbers typed into edits

// The number an edit holds, or def when it is not a whole number (or does
// not fit an int).
int NumberOr(std::string_view text, int def);
// Bit-rate box on leaving it: 128 ... 4096 kbit, a non-number 128.
int ClampBitRateKbps(std::string_view text);
// Kilobits to the record's bits per second, clamped to the box's range so
// that no keystroke overflows the field.
int32_t BitRateFromKbps(int kbps);
// The bit rate a main resolution presets in the box, 0 for codes that
// leave it: 5, 11 -> 512; 6, 12 -> 128; 1 ... 4, 7 ... 10 -> 2048.
int PresetBitRateKbps(int resolutionCode);
// Frame rates fit the sub-stream's byte field: 1 ... 60 (def when not a number).
int ClampFrameRate(std::string_view text, int def);
// Key-frame interval: 1 ... 1000 frames (def when not a number).
int ClampKeyInterval(std::string_view text, int def);
// Ports: 1 ... 65535, def when not a number or out of range.
int PortOr(std::string_view text, int def);

// The two transmission presets of the video page.
enum TVideoPreset { vpNetwork, vpWiFi };
void ApplyVideoPreset(vz::TVideoCfg& cfg, TVideoPreset preset);

// ---- lists filled from the device's capability masks

// Resolution codes 25 down to 1 whose bit is set and whose name carries a
// size (the two bounds never are offered).
std::vector<int> ResolutionCodes(uint64_t mask);
// Codec numbers 0 ... 2 whose bit is set.
std::vector<int> CodecCodes(uint32_t mask);

// ---- channels

// The channels the dialog loops over: what the device reports, bounded to
// the channels its records can describe (the four of the login extracts);
// at least channel 0, which the edited record is.
int VideoChannelCount(const vz::TDevInfo& info);
int AudioChannelCount(const vz::TDevInfo& info);

// ---- level meters

constexpr int kMeterValues = 60;
// Sound level of one buffer of 16-bit samples: a sample s (unsigned) counts
// as 0xFFFF - s above 0x7FFF and as 1 when 0; the largest count div 127,
// clamped to the meter's 0 ... 255. A trailing odd byte is ignored.
int SoundLevel(const uint8_t* pcm, std::size_t length);
// y of a value v (0 ... 255) in a meter of that height, rounded.
int MeterY(int value, int height);

// ---- e-mail recipients

// The memo's lines joined with '/' (blank lines dropped, each trimmed).
// False, with the index of the offending line in badLine, when a line is
// not a valid address; badLine -1 and false when the joined text does not
// fit its 319 characters.
bool JoinRecipients(const std::vector<std::string>& lines, std::string& joined, int& badLine);
// The stored recipients, one per line.
std::vector<std::string> SplitRecipients(std::string_view stored);

// ---- area editors

// A rectangle (left, top, right, bottom).
struct TAreaRect {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
};
// From the editor's rectangle in a panel to main-stream pixels, rounded;
// zero for sizes that are not positive.
TAreaRect AreaToPicture(const TAreaRect& editor, int panelW, int panelH, int picW, int picH);
// From main-stream pixels to the panel.
TAreaRect AreaFromPicture(const TAreaRect& pic, int panelW, int panelH, int picW, int picH);
// From the fractions a device stores (each clamped to 0 ... 1; not a
// number counts as 0) to the panel.
TAreaRect AreaFromFractions(float left, float top, float right, float bottom, int panelW, int panelH);

// ---- recording schedule

// Keeps a recording period (minutes of the day) in order after one end
// changed: a start at or after the stop moves the stop to start + 1 hour, a
// stop at or before the start moves the start to stop - 1 hour; both stay
// within 00:00 ... 23:59.
void FixRecPeriod(int& startMin, int& stopMin, bool startChanged);
// Leaving the schedule mode clears every period's enabled flag.
void ClearRecSchedule(vz::TRecCfg& rec);
// Copies day 0's four periods to days 1 ... 6.
void SameForEveryDay(vz::TRecCfg& rec);

// ---- timed reboot

// Writes the timed-reboot fields of TDevInfo: day set, hour, minute, and
// the interval (the chosen days for day set 12, else 0).
void WriteTimedReboot(vz::TDevInfo& info, int daySet, int hour, int minute, int intervalDays);

}  // namespace vzsdk
