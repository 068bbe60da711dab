/*
 * Reads a device's journal back into PTZ and colour command records, and sets two configuration
 * fields that tests steer. The two readers keep only entries with the right command code and at
 * least a full packet, decode fixed little-endian offsets, then stable-sort by connection number.
 * Entries from different connections therefore come out in connection order, while entries sharing
 * a connection keep their journal order. The setters find the device through Dev and change its
 * configuration inside Modify, so the write happens under the device lock and is saved.
 */
#include "SimDevControl.h"

#include <algorithm>
#include <cstring>

#include "SimDevice.h"
#include "SimLayout.h"

namespace vzsim {

namespace {

// The device's reading of the colour packet (the PTZ packet's is in SimLayout.h).
using layout::kPtzAddress, layout::kPtzAxis, layout::kPtzCode, layout::kPtzPreset, layout::kPtzSpeed;
// Colour packet: a 4-byte channel at 24, one byte each for brightness, contrast, hue and
// saturation at 28 ... 31, then sharpness at 32.
constexpr size_t kColourChannel = 24, kColourValues = 28, kColourSharpness = 32;
// Inside the device information record: the software version text.
constexpr size_t kInfoSoftVersion = 20, kInfoVersionField = 20;
// Inside the serial-port record: one 4-byte camera entry per channel, the
// PTZ address first.
constexpr size_t kRs485Cameras = 20, kRs485CameraSize = 4, kRs485CameraCount = 32;

// No bounds check; each caller first requires packet.size() >= layout::kPktSize, and every offset
// read here must lie below that.
uint32_t Le32(const std::vector<uint8_t>& p, size_t at) {
  return static_cast<uint32_t>(p[at]) | (static_cast<uint32_t>(p[at + 1]) << 8) |
         (static_cast<uint32_t>(p[at + 2]) << 16) | (static_cast<uint32_t>(p[at + 3]) << 24);
}

}  // namespace

std::vector<SimPtzCommand> PtzCommands(const std::vector<JournalEntry>& journal) {
  std::vector<SimPtzCommand> out;
  for (const JournalEntry& e : journal) {
    if (e.cmd != layout::kPtz || e.packet.size() < layout::kPktSize) continue;
    const uint32_t code = Le32(e.packet, kPtzCode);
    // Code 0 marks a serial pass-through, which is not a PTZ command.
    if (code == 0) continue;  // serial pass-through
    out.push_back({code, e.packet[kPtzAddress], Le32(e.packet, kPtzSpeed), Le32(e.packet, kPtzPreset),
                   Le32(e.packet, kPtzAxis), e.connection});
  }
  std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.connection < b.connection; });
  return out;
}

std::vector<SimColourCommand> ColourCommands(const std::vector<JournalEntry>& journal) {
  std::vector<SimColourCommand> out;
  for (const JournalEntry& e : journal) {
    if (e.cmd != layout::kSetColors || e.packet.size() < layout::kPktSize) continue;
    const uint8_t* v = e.packet.data() + kColourValues;
    out.push_back({static_cast<int32_t>(Le32(e.packet, kColourChannel)), v[0], v[1], v[2], v[3],
                   e.packet[kColourSharpness], e.connection});
  }
  std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.connection < b.connection; });
  return out;
}

void DevSim::SetSoftVersion(int device, const std::string& version) {
  SimDevice* dev = Dev(device);
  if (dev == nullptr) return;
  dev->Modify([&](SimState& s) {
    // The version field is 20 bytes: "1.2" is followed by 17 zero bytes, and a text of 20 bytes or
    // more is cut to 20 with no terminator.
    uint8_t* field = s.cfg.data() + layout::kInfoAt + kInfoSoftVersion;
    std::memset(field, 0, kInfoVersionField);
    std::memcpy(field, version.data(), std::min(version.size(), kInfoVersionField));
    return true;
  });
}

void DevSim::SetPtzAddress(int device, int channel, uint8_t address) {
  SimDevice* dev = Dev(device);
  // Channels 0 ... 31 fit the 32 camera entries; any other channel, or an unknown device, changes
  // nothing.
  if (dev == nullptr || channel < 0 || static_cast<size_t>(channel) >= kRs485CameraCount) return;
  dev->Modify([&](SimState& s) {
    // The address is the first byte of the channel's 4-byte entry: channel 2 writes at kRs485At +
    // 20 + 8.
    s.cfg[layout::kRs485At + kRs485Cameras + kRs485CameraSize * static_cast<size_t>(channel)] = address;
    return true;
  });
}

}  // namespace vzsim
