#pragma once
// What a test needs to see of the camera-control commands a simulated
// device received, read from its journal with the device's own reading of
// the packets, and the two settings that shape them: the firmware version
// the device reports and the PTZ address of each channel's camera.
#include <cstdint>
#include <vector>

#include "DevSim.h"

namespace vzsim {

// A pan/tilt/zoom command (code 13) as the device read it.
struct SimPtzCommand {
  uint32_t code = 0;     // the PTZ command code (1 ... 41)
  uint8_t address = 0;   // the camera's PTZ address (which channel's camera)
  uint32_t speed = 0;
  uint32_t preset = 0;
  uint32_t axis = 0;     // the scan axis of an automatic scan
  uint64_t connection = 0;
};

// A colour change (code 24) as the device read it.
struct SimColourCommand {
  int32_t channel = 0;
  uint8_t brightness = 0, contrast = 0, hue = 0, saturation = 0, sharpness = 0;
  uint64_t connection = 0;
};

// The PTZ commands of a journal, in the order the client sent them
// (serial pass-through left out). A client sends each command on a short
// connection of its own, and the device serves connections on threads of
// their own: the journal holds them as they were served, so they are put in
// the order their connections were accepted.
std::vector<SimPtzCommand> PtzCommands(const std::vector<JournalEntry>& journal);
// The colour changes, ordered the same way.
std::vector<SimColourCommand> ColourCommands(const std::vector<JournalEntry>& journal);

}  // namespace vzsim
