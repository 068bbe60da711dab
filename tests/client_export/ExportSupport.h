#pragma once
// Recordings of the simulator and the outside tools that judge exports.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "DevSim.h"

namespace exporttest {

// Output (stdout and stderr together) and exit status of a shell command.
struct TRun {
  int Status = -1;
  std::string Out;
};
TRun Run(const std::string& command);
// The argument quoted for the shell.
std::string Quote(const std::string& text);

// One value of "ffprobe -show_entries stream=KEY" for the first stream of
// kind ("v" or "a"); empty when there is no such stream.
std::string ProbeStream(const std::string& file, const char* kind, const char* key);
// Packets of a stream kind as ffprobe counts them.
long ProbePackets(const std::string& file, const char* kind);
// Flags of the first video packet ("K_" for a key frame).
std::string FirstVideoFlags(const std::string& file);
// Audio samples (per channel) after decoding the whole stream.
long DecodedAudioSamples(const std::string& file, int channels);
// True when "ffmpeg -v error -i file -f null -" ends with 0 and says nothing.
bool DecodesClean(const std::string& file, std::string* said);

// A simulated camera (spec as on vzDevSim's command line, "h264:cif:25:256:25")
// with `count` finished recordings of `seconds` each, `spacing` seconds apart.
struct TSimRecordings {
  std::unique_ptr<vzsim::DevSim> Sim;
  std::vector<std::string> Files;  // local paths, oldest first
  std::vector<vzsim::SimRecording> Recordings;
};
TSimRecordings MakeSimRecordings(const std::string& dir, const std::string& camera, int count, int seconds,
                                 uint32_t first, int spacing);

// What a record file holds from its first video key frame on.
struct TFromKey {
  long Video = 0;
  long AudioBytes = 0;
  uint64_t FirstStamp = 0;
  uint64_t LastStamp = 0;
};
TFromKey CountFromFirstKey(const std::string& file);
// Time stamp (microseconds) of the last video key frame at or before `us`
// in the file; 0 when there is none.
uint64_t KeyAtOrBefore(const std::string& file, uint64_t us);

}  // namespace exporttest
