/*
 * Runs the device simulator in a forked child and talks to it over two pipes with one-byte
 * commands. Start forks. The child's Serve starts the simulator, may rewrite the device files for
 * sub streams and restart it, then writes every device's port as uint16 values. After that it
 * answers each 'S' with every device's sent counts, until another byte arrives or the pipe closes.
 * The destructor sends 'Q' and reaps the child, which removes its temporary state folder.
 */
#include "SimChild.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>

#include "SimBytes.h"
#include "SimLayout.h"
#include "SimState.h"

namespace vzbench {
namespace {

// Loops because read may return fewer bytes than asked; end of file (the other side closed) or an
// error gives false.
bool ReadAll(int fd, void* buf, size_t len) {
  auto* p = static_cast<uint8_t*>(buf);
  while (len > 0) {
    const ssize_t n = ::read(fd, p, len);
    if (n <= 0) return false;
    p += n;
    len -= static_cast<size_t>(n);
  }
  return true;
}

bool WriteAll(int fd, const void* buf, size_t len) {
  const auto* p = static_cast<const uint8_t*>(buf);
  while (len > 0) {
    const ssize_t n = ::write(fd, p, len);
    if (n <= 0) return false;
    p += n;
    len -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

TSimChild::TSimChild(std::vector<TSimDevice> devices) : devices_(std::move(devices)) {}

TSimChild::~TSimChild() {
  // pid_ stays -1 until a fork succeeds, so there is no child to stop.
  if (pid_ <= 0) return;
  // Any byte other than 'S' ends the child's serve loop.
  const char quit = 'Q';
  (void)WriteAll(to_, &quit, 1);
  ::waitpid(pid_, nullptr, 0);
  ::close(to_);
  ::close(from_);
}

bool TSimChild::Start(int nice) {
  int down[2], up[2];
  if (devices_.empty() || ::pipe(down) != 0 || ::pipe(up) != 0) return false;
  pid_ = ::fork();
  if (pid_ < 0) return false;
  if (pid_ == 0) {
    if (nice > 0) {
      errno = 0;
      const int now = ::getpriority(PRIO_PROCESS, 0);
      // getpriority can return -1 as a real priority, so errno is cleared before and checked after
      // to tell that from a failure.
      if (errno == 0) (void)::setpriority(PRIO_PROCESS, 0, now + nice);
    }
    ::close(down[1]);
    ::close(up[0]);
    ::_exit(Serve(down[0], up[1]));
  }
  ::close(down[0]);
  ::close(up[1]);
  // Closing the unused ends lets each side see end of file once the other exits.
  to_ = down[1];
  from_ = up[0];
  ports_.resize(devices_.size());
  // Blocks until the child sends one port per device; a child that exits first gives false.
  return ReadAll(from_, ports_.data(), ports_.size() * sizeof(uint16_t));
}

std::vector<TSimSent> TSimChild::Sent() {
  const char ask = 'S';
  std::vector<TSimSent> sent(devices_.size());
  // Any pipe failure yields an empty vector, so a caller summing it gets zero.
  if (!WriteAll(to_, &ask, 1) || !ReadAll(from_, sent.data(), sent.size() * sizeof(TSimSent))) return {};
  return sent;
}

bool TSimChild::AddSubStreams(vzsim::DevSim& sim, const std::string& dir) const {
  namespace L = vzsim::layout;
  // A SubResolution of -1 keeps the device's own default, so only devices with 0 or more are
  // rewritten.
  const bool any = std::any_of(devices_.begin(), devices_.end(), [](const TSimDevice& d) { return d.SubResolution >= 0; });
  if (!any) return true;
  // The device files exist once the devices have started; a restart reads them again.
  sim.Stop();
  for (int k = 0; k < Devices(); ++k) {
    const TSimDevice& d = devices_[static_cast<size_t>(k)];
    if (d.SubResolution < 0 || d.SubResolution >= L::kResolutionCount) continue;
    const std::string file = dir + "/device" + std::to_string(k) + ".cfg";
    vzsim::SimState state;
    if (!state.Load(file)) return false;
    // Sub stream off for 0, on for any positive code.
    state.cfg[L::kInfoAt + L::kInfoSubStream] = d.SubResolution > 0 ? 1 : 0;
    auto& v = state.video[0];
    v[L::kVideoSubCodec] = 2;  // H.264
    v[L::kVideoSubResolution] = static_cast<uint8_t>(d.SubResolution);
    v[L::kVideoSubRate] = static_cast<uint8_t>(d.Camera.fps > 0 ? d.Camera.fps : 25);
    // Kbit to bit with 1024, e.g. 512 gives 524288.
    vzsim::PutU32(v.data(), v.size(), L::kVideoSubBitRate, static_cast<uint32_t>(d.SubKbps) * 1024u);
    state.MirrorChannelZero();
    if (!state.Save(file)) return false;
  }
  return sim.Start();
}

int TSimChild::Serve(int in, int out) {
  char dir[] = "/tmp/vzbenchsimXXXXXX";
  if (::mkdtemp(dir) == nullptr) return 1;
  vzsim::SimOptions o;
  o.stateDir = dir;
  o.devices = Devices();
  for (const TSimDevice& d : devices_) o.cameras.push_back(d.Camera);
  int status = 1;
  {
    vzsim::DevSim sim(o);
    if (sim.Start() && AddSubStreams(sim, dir)) {
      std::vector<uint16_t> ports;
      for (int k = 0; k < Devices(); ++k) {
        ports.push_back(sim.Port(k));
        if (devices_[static_cast<size_t>(k)].Fault != vzsim::Fault::None)
          sim.SetFault(k, devices_[static_cast<size_t>(k)].Fault);
      }
      // Status becomes 0 only once the ports, which Start waits for, were written.
      if (WriteAll(out, ports.data(), ports.size() * sizeof(uint16_t))) {
        status = 0;
        char c = 0;
        while (ReadAll(in, &c, 1) && c == 'S') {
          std::vector<TSimSent> sent;
          for (int k = 0; k < Devices(); ++k) {
            const vzsim::StreamStats st = sim.Stats(k);
            sent.push_back({st.videoFrames, st.audioFrames});
          }
          if (!WriteAll(out, sent.data(), sent.size() * sizeof(TSimSent))) break;
        }
      }
      sim.Stop();
    }
  }
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
  return status;
}

}  // namespace vzbench
