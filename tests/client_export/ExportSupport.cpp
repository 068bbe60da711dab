/*
 * Gives the export tests two ways to check an exported file. One is outside tools: ffprobe and
 * ffmpeg are run through the shell, and their text and exit status are parsed. The other reads
 * record files directly, to get the reference values the exports are compared with. Run feeds
 * every probe, and Quote wraps each file name put into a command. MakeSimRecordings starts a
 * one-camera simulator and keeps it in the returned struct next to the file paths. The two
 * record-file readers seek to kRecFirstFrameOffset and then walk frames in file order.
 */
#include "ExportSupport.h"

#include <sys/wait.h>

#include <cstdio>
#include <vector>

#include <gtest/gtest.h>

#include "class_RecFileReader.h"

namespace exporttest {

// Appending 2>&1 folds stderr into Out, so messages a tool prints only on stderr are still
// captured. If popen fails, Status stays -1 and Out stays empty.
TRun Run(const std::string& command) {
  TRun r;
  FILE* p = ::popen((command + " 2>&1").c_str(), "r");
  if (p == nullptr) return r;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.Out.append(buf, n);
  const int st = ::pclose(p);
  // A command ended by a signal gets -1, so every caller's Status == 0 test treats it as a
  // failure.
  r.Status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

// Each embedded single quote becomes '\'' (close, escaped quote, reopen), so it's turns into
// 'it'\''s'. Nothing inside single quotes is expanded by the shell.
std::string Quote(const std::string& text) {
  std::string q = "'";
  for (char c : text) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

namespace {

// Only trailing newlines, carriage returns and spaces go; leading whitespace stays. ffprobe ends
// each value with a newline, which would otherwise spoil string comparisons.
std::string Trim(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
  return s;
}

}  // namespace

// kind and key are put into the command unquoted, so they must be plain tokens such as "v" and
// "codec_name". With nw=1:nk=1 only the bare value is printed.
std::string ProbeStream(const std::string& file, const char* kind, const char* key) {
  const TRun r = Run(std::string("ffprobe -v error -select_streams ") + kind + ":0 -show_entries stream=" + key +
                     " -of default=nw=1:nk=1 " + Quote(file));
  // A failing ffprobe also gives an empty string, the same as a missing stream.
  return r.Status == 0 ? Trim(r.Out) : std::string();
}

long ProbePackets(const std::string& file, const char* kind) {
  const TRun r = Run(std::string("ffprobe -v error -count_packets -select_streams ") + kind +
                     ":0 -show_entries stream=nb_read_packets -of default=nw=1:nk=1 " + Quote(file));
  // Empty output or a failed run gives -1. std::stol throws if the text does not begin with a
  // number.
  return r.Status == 0 && !r.Out.empty() ? std::stol(r.Out) : -1;
}

std::string FirstVideoFlags(const std::string& file) {
  // -read_intervals %+#1 reads only the first packet from the start, so only its flags are
  // printed.
  const TRun r = Run("ffprobe -v error -select_streams v:0 -read_intervals %+#1 -show_entries packet=flags "
                     "-of default=nw=1:nk=1 " + Quote(file));
  return r.Status == 0 ? Trim(r.Out) : std::string();
}

long DecodedAudioSamples(const std::string& file, int channels) {
  // Decodes the first audio stream to raw 16-bit little-endian samples on stdout and lets wc -c
  // count the bytes.
  const TRun r = Run("ffmpeg -v error -i " + Quote(file) + " -map 0:a:0 -f s16le -c:a pcm_s16le - | wc -c");
  // Each sample takes 2 bytes per channel, so 192000 bytes with 2 channels gives 192000 / 4 =
  // 48000 samples per channel. channels must not be 0.
  return r.Status == 0 && !r.Out.empty() ? std::stol(r.Out) / (2L * channels) : -1;
}

bool DecodesClean(const std::string& file, std::string* said) {
  // The null muxer decodes every packet and writes nothing. With -v error, any output at all means
  // ffmpeg met an error.
  const TRun r = Run("ffmpeg -v error -i " + Quote(file) + " -f null -");
  // The text is handed back even on success; a null pointer skips it.
  if (said != nullptr) *said = r.Out;
  return r.Status == 0 && r.Out.empty();
}

// The steps use EXPECT rather than ASSERT, so a failed step is recorded and the function still
// returns what it has. Callers check Files.size() themselves.
TSimRecordings MakeSimRecordings(const std::string& dir, const std::string& camera, int count, int seconds,
                                 uint32_t first, int spacing) {
  TSimRecordings out;
  vzsim::SimOptions o;
  o.stateDir = dir;
  vzsim::SimCamera cam;
  std::string why;
  EXPECT_TRUE(vzsim::ParseCamera(camera, &cam, &why)) << why;
  o.cameras.push_back(cam);
  out.Sim = std::make_unique<vzsim::DevSim>(o);
  EXPECT_TRUE(out.Sim->Start()) << out.Sim->Error();
  EXPECT_TRUE(out.Sim->MakeRecordings(0, count, seconds, first, spacing, false)) << out.Sim->Error();
  out.Recordings = out.Sim->Recordings(0);
  // FileFolder(0) is joined to the name with no separator added.
  for (const vzsim::SimRecording& r : out.Recordings) out.Files.push_back(out.Sim->FileFolder(0) + r.name);
  return out;
}

TFromKey CountFromFirstKey(const std::string& file) {
  TFromKey c;
  vz::TRecFileReader reader;
  // A file that fails to open or seek gives all zeros. So does one with no video key frame.
  if (!reader.Open(file) || !reader.Seek(vz::kRecFirstFrameOffset)) return c;
  // One buffer of kRecMaxFrameBytes is reused for every frame.
  std::vector<uint8_t> buf(vz::kRecMaxFrameBytes);
  vz::TRecFrame head{};
  vz::TFrameView frame{};
  bool started = false;
  while (reader.ReadFrame(buf.data(), buf.size(), head, frame)) {
    // Frames before the first video key frame are skipped. From that key frame on, every frame
    // counts, the key frame included.
    if (!started && !head.IsVideoKey()) continue;
    if (!started) c.FirstStamp = frame.Head.TimeStamp;
    started = true;
    // LastStamp ends as the stamp of the last frame read, video or audio.
    c.LastStamp = frame.Head.TimeStamp;
    if (frame.Kind == vz::TFrameKind::Video) {
      ++c.Video;
    } else {
      c.AudioBytes += frame.PayloadBytes;
    }
  }
  return c;
}

// Reads only frame heads and skips each payload, stopping at the first head stamped later than us.
// Example: key frames at 1000000 and 1480000 with us = 1500000 give 1480000. The result is 0 if no
// key frame comes first.
uint64_t KeyAtOrBefore(const std::string& file, uint64_t us) {
  vz::TRecFileReader reader;
  if (!reader.Open(file) || !reader.Seek(vz::kRecFirstFrameOffset)) return 0;
  uint64_t key = 0;
  vz::TRecFrame head{};
  while (reader.PeekHead(head) && head.Head.TimeStamp <= us) {
    if (head.IsVideoKey()) key = head.Head.TimeStamp;
    reader.Skip(head);
  }
  return key;
}

}  // namespace exporttest
