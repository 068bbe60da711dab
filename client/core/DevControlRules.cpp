/*
 * Holds the panel's small rules: which scan axis a press leaves, the firmware check for axis
 * scanning, preset keypad text and colour label steps. The preset keypad and the colour labels
 * both go through WholeNumber, so both accept the same trimmed, signed decimal text.
 */
#include "DevControlRules.h"

#include <algorithm>
#include <charconv>

namespace vz {

namespace {

std::string_view Trim(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

// A whole decimal number (an optional sign, digits) and nothing else.
std::optional<int64_t> WholeNumber(std::string_view s) {
  s = Trim(s);
  // from_chars accepts a leading '-' but not '+', so one '+' is stripped here.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  int64_t v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // Empty text, trailing characters and values outside int64 are all refused. For example, "12a"
  // gives no number.
  if (s.empty() || ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

}  // namespace

int ScanAxisAfterPress(int code) {
  if (code == 1 || code == 3) return 2;
  if (code == 5 || code == 7) return 1;
  return 0;
}

bool AxisScanApplies(std::string_view version) {
  // The comparison is plain string ordering. For example, "V2.2..." is greater than "V2.171.1848"
  // because '2' is greater than '1' at the fourth character.
  return version.size() >= 2 && version.substr(version.size() - 2) == "02" && version > "V2.171.1848";
}

int ScanAxisForToggle(bool scanOn, int rememberedAxis) {
  if (!scanOn) return 0;
  return rememberedAxis == 0 ? 3 : rememberedAxis;
}

std::optional<int> PresetNumber(std::string_view text) {
  const auto v = WholeNumber(text);
  if (!v || *v < 0 || *v > kMaxPreset) return std::nullopt;
  return static_cast<int>(*v);
}

int ColourOfLabel(std::string_view text) {
  const auto v = WholeNumber(text);
  if (!v) return kColourNeutral;
  // Clamping before the int cast keeps a huge label from overflowing, and also keeps ColourStep's
  // sum in range.
  return static_cast<int>(std::clamp<int64_t>(*v, -1000000, 1000000));
}

int ColourStep(std::string_view label, int flag) {
  // For example, label "253" with flag 1 gives 258, which is clamped to 255. A label that is not a
  // number starts from 128, giving 133.
  return std::clamp(ColourOfLabel(label) + flag * kColourStep, 0, 255);
}

}  // namespace vz
