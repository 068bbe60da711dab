/*
 * Runs a set of simulated devices behind one object, and parses camera specs and fault names for
 * the command line. Start checks the options, creates the state folder and opens one SimDevice per
 * index with its own config file and port. Only after every device has opened does it set the file
 * folders, make any recordings and start serving. Failure at any step clears devices_. Search and
 * web serving are optional layers started afterwards over the same devices, and Stop removes them
 * before the devices. Almost every per-device accessor goes through Dev and returns an empty, zero
 * or null value for an unknown index.
 */
#include "DevSim.h"

#include <cstring>
#include <filesystem>
#include <system_error>

#include "SimBytes.h"
#include "SimDevice.h"
#include "SimEncodeCache.h"
#include "SimHttp.h"
#include "SimLayout.h"
#include "SimSearch.h"

namespace vzsim {
namespace {

// One row of the table that links each Fault to its command-line name.
struct FaultNameEntry {
  Fault fault;
  const char* name;
};

// Each enumerator appears once here. FaultName and ParseFaultName both scan this table in order,
// so a fault left out would print as "none" and could not be parsed.
constexpr FaultNameEntry kFaultNames[] = {
    {Fault::None, "none"},
    {Fault::RefuseLogin, "refuse-login"},
    {Fault::WrongCode, "wrong-code"},
    {Fault::ResultZero, "result-zero"},
    {Fault::Stall, "stall"},
    {Fault::CloseMidPacket, "close-mid-packet"},
    {Fault::ForeignHeads, "foreign-heads"},
    {Fault::StreamSilent, "silent"},
    {Fault::StreamGarbage, "garbage"},
    {Fault::StreamOverLong, "over-long"},
    {Fault::StreamCut, "cut-mid-frame"},
    {Fault::ClockBack, "clock-back"},
    {Fault::JpegInMpeg4, "jpeg-in-mpeg4"},
    {Fault::StreamFlood, "flood"},
    {Fault::SearchOverCount, "search-over-count"},
    {Fault::SearchShortTotal, "search-short-total"},
};

struct SizeName {
  const char* name;
  int width, height;
};
// Names ParseCamera checks before it tries a WxH size. For example, "d1" becomes 704 by 576.
constexpr SizeName kSizeNames[] = {
    {"qcif", 176, 144}, {"cif", 352, 288}, {"d1", 704, 576}, {"vga", 640, 480}, {"720p", 1280, 720}, {"1080p", 1920, 1080},
};

// Always returns at least one part, because the text after the last colon is always pushed. ""
// gives {""}, "a::b" gives {"a","","b"}, and "a:" ends with an empty part.
std::vector<std::string> SplitColons(const std::string& text) {
  std::vector<std::string> parts;
  size_t from = 0;
  for (;;) {
    const size_t at = text.find(':', from);
    parts.push_back(text.substr(from, at == std::string::npos ? std::string::npos : at - from));
    if (at == std::string::npos) return parts;
    from = at + 1;
  }
}

// Accepts only unsigned digit strings of 1 to 9 characters, so stoi cannot overflow an int
// (999,999,999 is below 2^31). It writes *out only when the value lies in lo ... hi.
bool WholeNumber(const std::string& text, int lo, int hi, int* out) {
  if (text.empty() || text.size() > 9) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  const int v = std::stoi(text);
  if (v < lo || v > hi) return false;
  *out = v;
  return true;
}

}  // namespace

// Stall, CloseMidPacket and the other command or search faults fall to the default and give false.
bool IsStreamFault(Fault fault) {
  switch (fault) {
    case Fault::StreamSilent:
    case Fault::StreamGarbage:
    case Fault::StreamOverLong:
    case Fault::StreamCut:
    case Fault::ClockBack:
    case Fault::JpegInMpeg4:
    case Fault::StreamFlood: return true;
    default: return false;
  }
}

// Fills a local SimCamera and copies it out only at the end, so *camera is untouched on any error.
// For example, "dvr:busy:h264:cif:25" gives model dvr, busy, codec 2, 352x288 and fps 25, with
// kbps and keyInterval left at 0.
bool ParseCamera(const std::string& text, SimCamera* camera, std::string* error) {
  SimCamera cam;
  std::vector<std::string> parts = SplitColons(text);
  size_t i = 0;
  // parts[0] always exists (SplitColons). The model is only an optional first field, so "h264"
  // alone leaves i at 0.
  if (parts[0] == "ipc" || parts[0] == "dvr") cam.model = parts[i++];
  if (i < parts.size() && parts[i] == "busy") {
    cam.busy = true;
    ++i;
  }
  if (i >= parts.size()) {
    *error = "\"" + text + "\" names no codec";
    return false;
  }
  // An empty field here, as in "ipc::cif", is no codec and is rejected.
  const std::string& codec = parts[i++];
  if (codec == "mpeg4") {
    cam.codec = 0;
  } else if (codec == "mjpeg") {
    cam.codec = 1;
  } else if (codec == "h264") {
    cam.codec = 2;
  } else {
    *error = "\"" + codec + "\" is no codec (h264, mpeg4, mjpeg)";
    return false;
  }
  // SIZE is optional. Without it, width and height stay 0.
  if (i < parts.size()) {
    const std::string& size = parts[i++];
    bool known = false;
    for (const SizeName& n : kSizeNames) {
      if (size == n.name) {
        cam.width = n.width;
        cam.height = n.height;
        known = true;
      }
    }
    // Only used when no name matched. "640x480" splits at index 3 into 640 and 480, each of which
    // must lie in 16 ... 4096.
    const size_t x = size.find('x');
    if (!known && (x == std::string::npos || !WholeNumber(size.substr(0, x), 16, 4096, &cam.width) ||
                   !WholeNumber(size.substr(x + 1), 16, 4096, &cam.height))) {
      *error = "\"" + size + "\" is no picture size (WxH, qcif, cif, d1, vga, 720p, 1080p)";
      return false;
    }
  }
  // FPS, KBPS and KEY are read in this order while fields remain. Any left off keep 0.
  struct {
    int* field;
    int lo, hi;
    const char* what;
  } numbers[] = {{&cam.fps, 1, 60, "frame rate"}, {&cam.kbps, 16, 40960, "bit rate in kbit/s"},
                 {&cam.keyInterval, 1, 1000, "key-frame interval"}};
  for (const auto& n : numbers) {
    if (i >= parts.size()) break;
    const std::string& value = parts[i++];
    if (!WholeNumber(value, n.lo, n.hi, n.field)) {
      *error = "\"" + value + "\" is no " + n.what + " (" + std::to_string(n.lo) + " ... " + std::to_string(n.hi) + ")";
      return false;
    }
  }
  // Any field left over, such as a seventh, rejects the whole text.
  if (i < parts.size()) {
    *error = "\"" + text + "\" has more fields than model:codec:size:fps:kbps:key";
    return false;
  }
  *camera = cam;
  return true;
}

const char* FaultName(Fault fault) {
  for (const FaultNameEntry& e : kFaultNames) {
    if (e.fault == fault) return e.name;
  }
  // Reached only for a value outside the table.
  return "none";
}

bool ParseFaultName(const std::string& name, Fault* fault) {
  for (const FaultNameEntry& e : kFaultNames) {
    if (name == e.name) {
      *fault = e.fault;
      return true;
    }
  }
  return false;
}

DevSim::DevSim(SimOptions options) : options_(std::move(options)) {}

// Stopping in the destructor ends the device, search and web servers before the members go.
DevSim::~DevSim() { Stop(); }

bool DevSim::Start() {
  // Clears any earlier run, so calling Start again replaces every device.
  Stop();
  error_.clear();
  // Maps "ipc" or "dvr" to a SimModel. Any other text is refused.
  const auto modelOf = [](const std::string& name, SimModel* model) {
    if (name == "ipc" || name == "dvr") {
      *model = name == "dvr" ? SimModel::Dvr : SimModel::Ipc;
      return true;
    }
    return false;
  };
  SimModel model = SimModel::Ipc;
  if (!modelOf(options_.model, &model)) {
    error_ = "unknown model \"" + options_.model + "\" (ipc or dvr)";
    return false;
  }
  if (options_.devices < 1 || options_.devices > 1000) {
    error_ = "the number of devices must be 1 ... 1000";
    return false;
  }
  // With basePort 65000 and 600 devices, the last port would be 65599, so this is rejected. The
  // uint16_t is promoted to int, so the sum cannot wrap. basePort 0 skips the check because each
  // device then takes any free port.
  if (options_.basePort != 0 && options_.basePort + options_.devices - 1 > 65535) {
    error_ = "the ports run past 65535";
    return false;
  }
  std::error_code ec;
  if (options_.stateDir.empty()) {
    error_ = "no state folder given";
    return false;
  }
  // The error_code keeps both calls from throwing. Success is judged by is_directory afterwards,
  // so an existing folder passes.
  std::filesystem::create_directories(options_.stateDir, ec);
  if (!std::filesystem::is_directory(options_.stateDir, ec)) {
    error_ = "cannot create the state folder " + options_.stateDir;
    return false;
  }
  for (int k = 0; k < options_.devices; ++k) {
    const std::string path =
        (std::filesystem::path(options_.stateDir) / ("device" + std::to_string(k) + ".cfg")).string();
    // Devices beyond the cameras list get a default SimCamera, which keeps its stored picture
    // settings.
    const SimCamera camera = static_cast<size_t>(k) < options_.cameras.size()
                                 ? options_.cameras[static_cast<size_t>(k)]
                                 : SimCamera{};
    SimModel own = model;
    // A camera's own model overrides options_.model for that device only.
    if (!camera.model.empty() && !modelOf(camera.model, &own)) {
      error_ = "unknown model \"" + camera.model + "\" for device " + std::to_string(k);
      devices_.clear();
      return false;
    }
    auto dev = std::make_unique<SimDevice>(k, own, path, options_.verbose, camera);
    dev->SetRebootRefusal(options_.rebootRefusalMs);
    if (!dev->SetBindAddress(options_.bindAddress)) {
      error_ = "not an IPv4 address: \"" + options_.bindAddress + "\"";
      devices_.clear();
      return false;
    }
    const uint16_t port = options_.basePort == 0 ? 0 : static_cast<uint16_t>(options_.basePort + k);
    // Open writes its reason into error_. Clearing devices_ destroys the devices already opened.
    if (!dev->Open(port, &error_)) {
      devices_.clear();
      return false;
    }
    devices_.push_back(std::move(dev));
  }
  // Set only after every device exists.
  for (int k = 0; k < options_.devices; ++k) devices_[static_cast<size_t>(k)]->SetFileFolder(FileFolder(k));
  // MakeRecordings reaches the device through Dev, so it has to wait until the device is in
  // devices_.
  for (int k = 0; k < options_.devices && options_.recordings > 0; ++k) {
    if (!MakeRecordings(k, options_.recordings)) {
      devices_.clear();
      return false;
    }
  }
  // Serving starts last, so no device answers while a later one could still fail.
  for (auto& dev : devices_) dev->StartServing();
  return true;
}

void DevSim::Stop() {
  // Search and web servers go first. Their callbacks read devices_ or hold raw SimDevice pointers,
  // and these are released before the devices are cleared.
  StopSearch();
  StopHttp();
  for (auto& dev : devices_) dev->Stop();
  devices_.clear();
}

bool DevSim::StartSearch(const std::string& localIP) {
  StopSearch();
  auto search = std::make_unique<SimSearch>(
      [this] {
        // One answer per device, built from the info and network records of its current config. A
        // config that is not exactly kDevCfgSize bytes is skipped.
        std::vector<SimSearchAnswer> answers;
        for (int i = 0; i < DeviceCount(); ++i) {
          const std::vector<uint8_t> cfg = ConfigBytes(i);
          if (cfg.size() != layout::kDevCfgSize) continue;
          SimSearchAnswer a;
          std::memcpy(a.info.data(), cfg.data() + layout::kInfoAt, layout::kInfoSize);
          std::memcpy(a.net.data(), cfg.data() + layout::kNetAt, layout::kNetSize);
          answers.push_back(a);
        }
        return answers;
      },
      [this](int64_t seconds) {
        // A set-time request from the search is applied to every device alike.
        for (const auto& dev : devices_) dev->SetDeviceTime(seconds);
      });
  search->SetAnswerToGroup(options_.searchToGroup);
  if (!search->Start(localIP, layout::kSearchPort, &error_)) return false;
  // Kept only after Start succeeds, so a failed start leaves no search running.
  search_ = std::move(search);
  return true;
}

void DevSim::StopSearch() { search_.reset(); }

bool DevSim::StartHttp() {
  StopHttp();
  std::vector<std::unique_ptr<SimHttp>> servers;
  for (int k = 0; k < DeviceCount(); ++k) {
    SimDevice* dev = Dev(k);
    // Each server checks logins against its own device's accounts and serves that device's file
    // folder.
    auto http = std::make_unique<SimHttp>(
        [dev](const std::string& user, const std::string& password) { return dev->Authenticate(user, password); },
        FileFolder(k));
    // Port 0 takes any free port. On failure, the servers already made are destroyed with the
    // local vector.
    if (!http->Start(0, &error_)) return false;
    const uint32_t port = http->Port();
    dev->Modify([port](SimState& s) {
      // Writes the port as 4 little-endian bytes after the start of the network record. For
      // example, 8080 (0x1F90) becomes 0x90, 0x1F, 0, 0.
      for (size_t i = 0; i < 4; ++i) s.cfg[layout::kNetAt + 8 + i] = static_cast<uint8_t>(port >> (8 * i));
      return true;
    });
    servers.push_back(std::move(http));
  }
  http_ = std::move(servers);
  return true;
}

void DevSim::StopHttp() { http_.clear(); }

uint16_t DevSim::HttpPort(int device) const {
  SimHttp* h = Http(device);
  return h ? h->Port() : 0;
}

SimHttp* DevSim::Http(int device) const {
  if (device < 0 || device >= static_cast<int>(http_.size())) return nullptr;
  return http_[static_cast<size_t>(device)].get();
}

// Built from stateDir alone. For example, device 2 gives ".../device2.files", even for an index
// with no device.
std::string DevSim::FileFolder(int device) const {
  return (std::filesystem::path(options_.stateDir) / ("device" + std::to_string(device) + ".files")).string();
}

int64_t DevSim::DeviceTime(int device) const {
  SimDevice* d = Dev(device);
  return d ? d->DeviceTime() : 0;
}

int DevSim::DeviceCount() const { return static_cast<int>(devices_.size()); }

// The single bounds check the accessors share. It gives nullptr for a negative index, an index at
// or above the count, or any index before Start.
SimDevice* DevSim::Dev(int device) const {
  if (device < 0 || device >= static_cast<int>(devices_.size())) return nullptr;
  return devices_[static_cast<size_t>(device)].get();
}

uint16_t DevSim::Port(int device) const {
  SimDevice* d = Dev(device);
  return d ? d->Port() : 0;
}

void DevSim::SetFault(int device, Fault fault, int arg, uint32_t onlyCmd) {
  // Packs the three values into a FaultSpec. A call for an unknown device does nothing.
  if (SimDevice* d = Dev(device)) d->SetFault(FaultSpec{fault, arg, onlyCmd});
}

void DevSim::SetRebootRefusal(int device, int ms) {
  if (SimDevice* d = Dev(device)) d->SetRebootRefusal(ms);
}

std::vector<JournalEntry> DevSim::Journal(int device) const {
  SimDevice* d = Dev(device);
  return d ? d->Journal() : std::vector<JournalEntry>{};
}

void DevSim::ClearJournal(int device) {
  if (SimDevice* d = Dev(device)) d->ClearJournal();
}

std::vector<uint8_t> DevSim::ConfigBytes(int device) const {
  SimDevice* d = Dev(device);
  if (!d) return {};
  // Copies the state into a local snapshot, so the bytes returned do not change later.
  const SimState s = d->State();
  return std::vector<uint8_t>(s.cfg.begin(), s.cfg.end());
}

std::vector<uint8_t> DevSim::RfConfigBytes(int device) const {
  SimDevice* d = Dev(device);
  if (!d) return {};
  const SimState s = d->State();
  return std::vector<uint8_t>(s.rf.begin(), s.rf.end());
}

std::vector<uint8_t> DevSim::VideoConfigBytes(int device, int channel) const {
  SimDevice* d = Dev(device);
  if (!d) return {};
  const SimState s = d->State();
  // The channel is checked against the snapshot's channel count (1 for ipc, 4 for dvr per the
  // options).
  if (channel < 0 || channel >= s.Channels()) return {};
  const auto& v = s.video[static_cast<size_t>(channel)];
  return std::vector<uint8_t>(v.begin(), v.end());
}

std::vector<uint8_t> DevSim::AudioConfigBytes(int device, int channel) const {
  SimDevice* d = Dev(device);
  if (!d) return {};
  const SimState s = d->State();
  if (channel < 0 || channel >= s.Channels()) return {};
  const auto& a = s.audio[static_cast<size_t>(channel)];
  return std::vector<uint8_t>(a.begin(), a.end());
}

std::vector<uint8_t> DevSim::LastUpload(int device) const {
  SimDevice* d = Dev(device);
  return d ? d->LastUpload() : std::vector<uint8_t>{};
}

UploadState DevSim::LastUploadState(int device) const {
  SimDevice* d = Dev(device);
  return d ? d->LastUploadState() : UploadState::None;
}

int DevSim::RebootCount(int device) const {
  SimDevice* d = Dev(device);
  return d ? d->RebootCount() : 0;
}

int DevSim::OpenConnections(int device) const {
  SimDevice* d = Dev(device);
  return d ? d->OpenConnections() : 0;
}

std::vector<uint32_t> DevSim::StreamMasks(int device) const {
  SimDevice* d = Dev(device);
  return d ? d->StreamMasks() : std::vector<uint32_t>{};
}

}  // namespace vzsim

namespace vzsim {

void DevSim::RaiseAlarm(int device, int32_t channel, int32_t type, int32_t flag) {
  if (SimDevice* d = Dev(device)) d->Alarms().Raise(channel, type, flag);
}

void DevSim::ClearAlarm(int device, int32_t channel, int32_t type, int32_t flag) {
  if (SimDevice* d = Dev(device)) d->Alarms().Clear(channel, type, flag);
}

void DevSim::SetAlarmSchedule(int device, int everyMs, int holdMs, int32_t channel, int32_t type) {
  if (SimDevice* d = Dev(device)) d->Alarms().SetSchedule(SimAlarmSchedule{everyMs, holdMs, channel, type});
}

std::vector<TalkPacket> DevSim::TalkPackets(int device) const {
  SimDevice* d = Dev(device);
  return d ? d->Talk() : std::vector<TalkPacket>{};
}

void DevSim::ClearTalkPackets(int device) {
  if (SimDevice* d = Dev(device)) d->ClearTalk();
}

StreamStats DevSim::Stats(int device) const {
  SimDevice* d = Dev(device);
  return d ? d->Stats() : StreamStats{};
}

bool DevSim::MakeRecordings(int device, int count, int seconds, uint32_t firstStart, int spacing_s,
                            bool lastStillRecording) {
  SimDevice* d = Dev(device);
  // A count outside 0 ... 10000 is refused before any file is written.
  if (d == nullptr || count < 0 || count > 10000) {
    error_ = "no such device, or a count outside 0 ... 10000";
    return false;
  }
  SimRecordingPlan plan;
  SimVideoFormat format;
  // Takes channel 0's video and audio records as the recording's stored settings, and reads the
  // encoding format from the video record.
  d->Read([&](const SimState& s) {
    plan.videoRecord.assign(s.video[0].begin(), s.video[0].end());
    plan.audioRecord.assign(s.audio[0].begin(), s.audio[0].end());
    const uint8_t* v = s.video[0].data();
    format.codec = static_cast<int>(GetU32(v, layout::kVideoCfgSize, layout::kVideoCodec));
    format.width = static_cast<int>(GetU32(v, layout::kVideoCfgSize, layout::kVideoWidth));
    format.height = static_cast<int>(GetU32(v, layout::kVideoCfgSize, layout::kVideoHeight));
    format.fps = static_cast<int>(GetU32(v, layout::kVideoCfgSize, layout::kVideoRate));
    format.keyInterval = static_cast<int>(GetU32(v, layout::kVideoCfgSize, layout::kVideoKeyInterval));
    format.bitRate = static_cast<int>(GetU32(v, layout::kVideoCfgSize, layout::kVideoBitRate));
  });
  // A stored rate of 0 becomes 25 fps, and a key interval of 0 becomes one key frame per second.
  // For example, 0 and 0 become 25 and 25.
  if (format.fps <= 0) format.fps = 25;
  if (format.keyInterval <= 0) format.keyInterval = format.fps;
  // The encoded loop comes from a shared cache keyed by the format. Every recording of this call
  // reuses it.
  const std::shared_ptr<const SimLoop> loop = SimEncodeCache::Instance().Get(format, &error_);
  if (!loop) return false;
  plan.seconds = seconds;
  // With firstStart 0, the first recording starts one hour before the device clock.
  const uint32_t first = firstStart != 0 ? firstStart : static_cast<uint32_t>(d->DeviceTime() - 3600);
  for (int i = 0; i < count; ++i) {
    // Start times step by spacing_s. With first T, spacing 600 and count 3, they are T, T+600 and
    // T+1200.
    plan.start = first + static_cast<uint32_t>(i * spacing_s);
    // Only the newest recording can be marked as still recording.
    plan.stillRecording = lastStillRecording && i == count - 1;
    SimRecording r;
    // A write failure returns at once. The recordings already added stay listed on the device.
    if (!SimRecWriter::Write(FileFolder(device) + SimRecWriter::NameFor(plan.start), *loop, plan, &r, &error_)) {
      return false;
    }
    d->AddRecording(r);
  }
  return true;
}

std::vector<SimRecording> DevSim::Recordings(int device) const {
  SimDevice* d = Dev(device);
  return d ? d->Recordings() : std::vector<SimRecording>{};
}

}  // namespace vzsim
