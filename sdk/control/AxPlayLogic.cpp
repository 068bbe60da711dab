/*
 * Window-free helpers for the playback control: pane grid sizing, channel and audio masks, colour
 * steps, snapshot paths, the PTZ auto-scan command and preset parsing. Each is a pure function
 * except AutoScanSend, which updates the caller's scan mode.
 */
#include "AxPlayLogic.h"

#include <algorithm>
#include <array>

namespace vzsdk {

int PaneCountForChannels(int channels) {
  // The grids are scanned in ascending order, so 11 channels take 13 panes, 0 or fewer take 1, and
  // anything above 64 takes 64.
  static constexpr std::array<int, 13> kGrids = {1, 2, 4, 6, 8, 9, 10, 13, 16, 25, 36, 49, 64};
  for (const int n : kGrids) {
    if (n >= channels) return n;
  }
  return kGrids.back();
}

std::vector<int> ChannelsOfMask(uint32_t mask) {
  std::vector<int> out;
  for (int c = 0; c < 32; ++c) {
    if ((mask & (uint32_t{1} << c)) != 0) out.push_back(c);
  }
  return out;
}

uint64_t ChannelAudioMask(int channel) {
  if (channel < 0 || channel > 63) return 0;
  return uint64_t{1} << channel;
}

int ClampColour(int value) { return std::clamp(value, 0, 255); }

// One step is 5: 253 with a positive sign gives 258, which is clamped to 255; a sign of 0 counts
// as plus.
int ColourStep(int value, int sign) { return ClampColour(value + 5 * (sign < 0 ? -1 : 1)); }

std::string SnapshotFolderOf(const std::string& root, const std::string& address, int port) {
  if (address.empty() || address == "." || address == ".." || root.empty()) return {};
  for (const char c : address) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\' || u < 0x20 || u == 0x7F) return {};
  }
  std::string folder = root;
  if (folder.back() != '/') folder += '/';
  return folder + address + "_" + std::to_string(port) + "/";
}

std::string SnapshotFileOf(const std::string& folder, const QDateTime& when) {
  return folder + when.toString(QStringLiteral("yyyyMMdd_hhmmss_zzz")).toStdString() + ".jpg";
}

bool ScanTakesMode(const std::string& version) {
  const std::string tail = "02";
  if (version.size() < tail.size() || version.compare(version.size() - 2, 2, tail) != 0) return false;
  return version.compare("V2.171.1848") > 0;
}

TPtzSend AutoScanSend(bool down, const std::string& version, int& scanMode) {
  TPtzSend s;
  s.Cmd = down ? 33 : 34;
  // Older firmware takes a fixed address 1 and speed 10, and scanMode is left untouched.
  if (!ScanTakesMode(version)) {
    s.Addr = 1;
    s.Speed = 10;
    return s;
  }
  if (!down) {
    scanMode = 0;
  } else if (scanMode == 0) {
    scanMode = 3;
  }
  s.Addr = 0;
  s.Speed = scanMode;
  return s;
}

int ScanModeOfTag(int tag) {
  if (tag == 1 || tag == 3) return 2;
  if (tag == 5 || tag == 7) return 1;
  return 0;
}

bool ParsePresetPoint(const QString& text, int* point) {
  const QString t = text.trimmed();
  // The six-digit limit keeps toInt within int range. No sign is accepted, so "0257" passes the
  // digit check and fails only at the 256 check.
  if (t.isEmpty() || t.size() > 6) return false;
  for (const QChar c : t) {
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
  }
  const int value = t.toInt();
  if (value > 256) return false;
  if (point != nullptr) *point = value;
  return true;
}

}  // namespace vzsdk
