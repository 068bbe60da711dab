#pragma once
// The rules of the console's pan/tilt/zoom and colour panel, without a
// window: which scan axis a press leaves behind, whether the device's
// firmware scans by axis, the preset keypad's number and the colour steps.
#include <cstdint>
#include <optional>
#include <string_view>

namespace vz {

// PTZ codes: a command starts with its code and stops with code + 1.
constexpr int kPtzScanStart = 33, kPtzScanStop = 34, kPtzSetPoint = 40, kPtzGoPoint = 41;
constexpr int kMaxPreset = 256;
constexpr int kColourNeutral = 128, kColourStep = 5;

// The scan axis a direction or lens press (codes 1 ... 27) leaves: 2
// (vertical) for tilt up and down, 1 (horizontal) for pan left and right, 0
// for every other code.
int ScanAxisAfterPress(int code);

// Axis scan applies when the version ends in "02" and is greater than
// "V2.171.1848", compared character by character as plain text.
bool AxisScanApplies(std::string_view firmwareVersion);

// The axis sent with the scan toggle (axis scan firmware): 0 when the scan
// stops; when it starts, the remembered axis, or 3 (both) when none.
int ScanAxisForToggle(bool scanOn, int rememberedAxis);

// The preset keypad's text: a number 0 ... 256 after trimming, else none.
std::optional<int> PresetNumber(std::string_view text);

// A colour label's number, 128 when it is not a number.
int ColourOfLabel(std::string_view text);
// label's value + flag × 5, kept to 0 ... 255.
int ColourStep(std::string_view label, int flag);

}  // namespace vz
