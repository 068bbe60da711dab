// The vzDevSim program as tests, demos and outside checkers start it: its
// command line, its listening lines and its stop on SIGTERM / SIGINT.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "SimCommandLine.h"
#include "SimFixture.h"

namespace devsimtest {
namespace {

using Clock = std::chrono::steady_clock;

// A running vzDevSim with its standard output and error captured.
class Program {
 public:
  // Starts the program with `args` after its own path as argv[0], with its standard output and
  // error on two pipes. If either pipe cannot be made, the object stays with pid_ and both
  // descriptors at -1.
  explicit Program(std::vector<std::string> args) {
    int out[2], err[2];
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) return;
    pid_ = ::fork();
    // In the child, dup2 puts the pipe write ends on descriptors 1 and 2. dup2 clears
    // close-on-exec on the copies, so only they survive execv, while the O_CLOEXEC originals
    // close.
    if (pid_ == 0) {
      ::dup2(out[1], 1);
      ::dup2(err[1], 2);
      // std::string::data() gives a writable char* as execv wants, and argv ends with the nullptr
      // it requires. If execv fails, the child exits with 127, which Wait then reports.
      std::vector<char*> argv;
      argv.push_back(const_cast<char*>(VZ_DEVSIM_EXE));
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execv(VZ_DEVSIM_EXE, argv.data());
      ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    // The parent closed its write ends, so once the child has exited and its copies are gone, read
    // on these descriptors returns 0 and Pump reports the end.
    out_ = out[0];
    err_ = err[0];
  }
  // Kills and reaps the child only while no exit status was recorded (status_ still -1), that is,
  // when Wait never ran or timed out.
  ~Program() {
    if (pid_ > 0 && status_ < 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    // Descriptors stay -1 when the pipes failed, so there is nothing to close then.
    if (out_ >= 0) ::close(out_);
    if (err_ >= 0) ::close(err_);
  }

  pid_t Pid() const { return pid_; }

  // Reads standard output until `lines` lines have come or the time is up.
  std::vector<std::string> ReadLines(size_t lines, int ms = 20000) {
    // Each pass waits at most 50 ms for stdout data. The loop ends early only at end of file or a
    // read error, so the result can hold fewer than `lines` lines, which callers check.
    const auto until = Clock::now() + std::chrono::milliseconds(ms);
    while (Lines().size() < lines && Clock::now() < until) {
      if (!Pump(out_, &stdout_, 50)) break;
    }
    return Lines();
  }

  // Waits for the exit; -1 when it did not come in time.
  int Wait(int ms = 20000) {
    // Polls waitpid without blocking. Each round also empties a chunk of stdout (waiting up to 20
    // ms, which paces the loop) and of stderr, so a chatty child never blocks on a full pipe.
    const auto until = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < until) {
      int st = 0;
      if (::waitpid(pid_, &st, WNOHANG) == pid_) {
        // A normal exit gives its code; a death by signal gives 128 plus the signal number, e.g.
        // SIGKILL (9) gives 137.
        status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
        // After the exit both pipes are drained with non-blocking pumps, so Out() and Err() hold
        // everything the program wrote.
        while (Pump(out_, &stdout_, 0)) {
        }
        while (Pump(err_, &stderr_, 0)) {
        }
        return status_;
      }
      Pump(out_, &stdout_, 20);
      Pump(err_, &stderr_, 0);
    }
    // status_ stays -1 here, so the destructor will still kill the child.
    return -1;
  }

  void Signal(int sig) { ::kill(pid_, sig); }
  const std::string& Out() const { return stdout_; }
  const std::string& Err() const { return stderr_; }

 private:
  // Splits the captured stdout into complete lines only. For "a\nb\nc", getline yields a, b, c,
  // and the unterminated "c" is dropped, because the program may still be writing it.
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    std::istringstream in(stdout_);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    if (!stdout_.empty() && stdout_.back() != '\n' && !lines.empty()) lines.pop_back();
    return lines;
  }
  // Reads one chunk of at most 4096 bytes if `fd` becomes readable within `ms`. It returns true on
  // data, and on a timeout only when a wait was asked (ms > 0), so ReadLines keeps waiting. It
  // returns false at end of file, on a read error, or when a zero-wait poll finds nothing, which
  // ends the drain loops in Wait.
  static bool Pump(int fd, std::string* into, int ms) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, ms) <= 0) return ms > 0;
    char buf[4096];
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) return false;
    into->append(buf, static_cast<size_t>(n));
    return true;
  }

  pid_t pid_ = -1;
  int out_ = -1, err_ = -1;
  int status_ = -1;
  std::string stdout_, stderr_;
};

std::vector<uint16_t> ListeningPorts(const std::vector<std::string>& lines) {
  static const std::regex kLine(R"(device (\d+) listening on 127\.0\.0\.1:(\d+))");
  std::vector<uint16_t> ports;
  for (size_t k = 0; k < lines.size(); ++k) {
    std::smatch m;
    if (!std::regex_match(lines[k], m, kLine) || std::stoul(m[1]) != k) return {};
    ports.push_back(static_cast<uint16_t>(std::stoul(m[2])));
  }
  return ports;
}

// Run once with SIGTERM and once with SIGINT; both must end the program with status 0.
class StopSignalTest : public ::testing::TestWithParam<int> {};

TEST_P(StopSignalTest, ServesEveryDeviceThenStopsCleanly) {
  vztest::TempDir dir;
  // Port 0 lets the system choose each device's port, so the ports are known only from the three
  // listening lines.
  Program p({"--port", "0", "--devices", "3", "--state", dir.str(), "--model", "dvr"});
  const std::vector<uint16_t> ports = ListeningPorts(p.ReadLines(3));
  ASSERT_EQ(ports.size(), 3u) << p.Out();
  for (uint16_t port : ports) {
    SimTestClient c;
    ASSERT_TRUE(c.Connect(port));
    vz::TLoginReply reply;
    // The operator account answers with level 2, and the dvr model reports its model string in the
    // login reply.
    ASSERT_TRUE(c.Login("operator", "operator", 0, &reply));
    EXPECT_EQ(reply.UserLevel, 2);
    EXPECT_STREQ(reply.DevInfo.Model, "DVR-D404");
  }
  SimTestClient held;  // a connection still open at the stop
  ASSERT_TRUE(held.Connect(ports[0]));
  // The held connection is still open when the signal arrives, so a clean stop must not wait on or
  // fail because of idle clients.
  p.Signal(GetParam());
  EXPECT_EQ(p.Wait(), 0) << p.Err();
  // Each device saves its configuration into the state folder as deviceN.cfg when stopping.
  for (int k = 0; k < 3; ++k) EXPECT_TRUE(std::filesystem::exists(dir / ("device" + std::to_string(k) + ".cfg")));
  SimTestClient after;
  // Once the program has exited, nothing listens on the second device's port any more.
  EXPECT_FALSE(after.Connect(ports[1]));
}

INSTANTIATE_TEST_SUITE_P(Signals, StopSignalTest, ::testing::Values(SIGTERM, SIGINT));

TEST(DevSimProgram, ServesConsecutivePortsFromTheGivenOne) {
  vztest::TempDir dir;
  // A DevSim started in this process, with its state in a "probe" subfolder, learns a port the
  // system considers free. It is destroyed at the end of the block, releasing the port for the
  // program.
  uint16_t base = 0;
  {
    // Ask the system for a free pair of ports, then let them go again.
    vzsim::SimOptions o;
    o.stateDir = (dir / "probe").string();
    vzsim::DevSim probe(o);
    ASSERT_TRUE(probe.Start());
    base = probe.Port(0);
  }
  // The program needs base and base + 1, and base + 1 must fit in 16 bits.
  if (base >= 65535) GTEST_SKIP() << "no room above the free port";
  Program p({"--port", std::to_string(base), "--devices", "2", "--state", dir.str(), "--fault", "refuse-login"});
  const std::vector<uint16_t> ports = ListeningPorts(p.ReadLines(2));
  // With no listening lines and exit status 1, the program could not bind, because some other
  // process took the port between the probe and the start. That is not counted as a failure.
  if (ports.empty() && p.Wait(5000) == 1) GTEST_SKIP() << "the port was taken meanwhile: " << p.Err();
  // Devices are numbered from the given port upward: device 0 on base, device 1 on base + 1.
  ASSERT_EQ(ports, (std::vector<uint16_t>{base, static_cast<uint16_t>(base + 1)})) << p.Out() << p.Err();
  SimTestClient c;
  ASSERT_TRUE(c.Connect(base + 1));
  EXPECT_FALSE(c.Login("admin", "admin"));  // the fault from the command line
  p.Signal(SIGTERM);
  EXPECT_EQ(p.Wait(), 0);
}

// With --http every device's web interface answers on the port its line names.
TEST(DevSimProgram, ServesTheWebInterfaceWhenAsked) {
  // With --http, the two listening lines come first and the two web lines follow, so four lines
  // are read.
  vztest::TempDir dir;
  Program p({"--port", "0", "--devices", "2", "--state", dir.str(), "--http"});
  std::vector<std::string> lines = p.ReadLines(4);
  ASSERT_EQ(lines.size(), 4u) << p.Out() << p.Err();
  EXPECT_EQ(ListeningPorts({lines[0], lines[1]}).size(), 2u) << p.Out();
  // The web line pattern allows a single-digit device number, enough for the two devices here.
  static const std::regex kWeb(R"(device (\d) web on 127\.0\.0\.1:(\d+))");
  for (int k = 0; k < 2; ++k) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines[2 + k], m, kWeb)) << lines[2 + k];
    EXPECT_EQ(std::stoi(m[1]), k);
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(std::stoul(m[2])));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    // sizeof req - 1 leaves out the string's terminating zero, so only the request text is sent.
    const char req[] = "GET /logo.png HTTP/1.0\r\n\r\n";
    ASSERT_EQ(::send(fd, req, sizeof req - 1, MSG_NOSIGNAL), static_cast<ssize_t>(sizeof req - 1));
    // head is zero-filled and recv reads at most 15 bytes, so head stays a terminated string for
    // the comparison.
    char head[16] = {};
    pollfd pfd{fd, POLLIN, 0};
    ASSERT_EQ(::poll(&pfd, 1, 10000), 1);
    // More than 8 bytes are required, so the prefix check sees a full "HTTP/1." plus a version
    // digit.
    EXPECT_GT(::recv(fd, head, sizeof head - 1, 0), 8);
    EXPECT_EQ(std::string(head).rfind("HTTP/1.", 0), 0u) << head;
    ::close(fd);
  }
  p.Signal(SIGTERM);
  EXPECT_EQ(p.Wait(), 0) << p.Err();
}

// One command line that must make the program exit by itself, with no listening phase and no
// signal.
struct ExitCase {
  const char* name;
  std::vector<std::string> args;
  int status;
  const char* text;  // expected in the output (standard output for 0, else error)
};

class ExitTest : public ::testing::TestWithParam<ExitCase> {};

// Only Wait is called; it drains both pipes after the exit, so the full text is there for the
// search.
TEST_P(ExitTest, ExitsWithStatusAndSaysWhy) {
  Program p(GetParam().args);
  EXPECT_EQ(p.Wait(), GetParam().status);
  const std::string& text = GetParam().status == 0 ? p.Out() : p.Err();
  EXPECT_NE(text.find(GetParam().text), std::string::npos) << text;
}

// Usage errors exit with 2; a state folder that cannot be made (its parent /proc/version is a
// file) exits with 1; help exits with 0 and prints on stdout.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, ExitTest,
    ::testing::Values(ExitCase{"Help", {"--help"}, 0, "--reboot-refusal"},
                      ExitCase{"NoPort", {"--devices", "2"}, 2, "--port is required"},
                      ExitCase{"Unknown", {"--port", "0", "--frobnicate"}, 2, "unknown option"},
                      ExitCase{"BadModel", {"--port", "0", "--model", "nvr"}, 2, "neither ipc nor dvr"},
                      ExitCase{"StateUnderAFile", {"--port", "0", "--state", "/proc/version/x"}, 1, "state folder"}),
    [](const ::testing::TestParamInfo<ExitCase>& i) { return std::string(i.param.name); });

// ---- the parser itself ---------------------------------------------------------

struct ParseCase {
  // Fields after `ok` are compared only when parsing succeeds; refused cases leave them zero or
  // empty.
  const char* name;
  std::vector<std::string> args;
  bool ok;
  uint16_t port;
  int devices;
  const char* model;
  vzsim::Fault fault;
  int faultArg;
  uint32_t faultCmd;
};

class ParseTest : public ::testing::TestWithParam<ParseCase> {};

// Builds argv as the C runtime would, with the program name first, and hands it to the parser.
TEST_P(ParseTest, ReadsEveryOptionAndRefusesBadValues) {
  const ParseCase& c = GetParam();
  std::vector<const char*> argv{"vzDevSim"};
  for (const auto& a : c.args) argv.push_back(a.c_str());
  vzsim::SimCommandLine cmd;
  ASSERT_EQ(cmd.Parse(static_cast<int>(argv.size()), argv.data()), c.ok) << cmd.error;
  // A refused command line must always leave a message in `error`.
  if (!c.ok) {
    EXPECT_FALSE(cmd.error.empty());
    return;
  }
  EXPECT_EQ(cmd.options.basePort, c.port);
  EXPECT_EQ(cmd.options.devices, c.devices);
  EXPECT_EQ(cmd.options.model, c.model);
  EXPECT_EQ(cmd.fault, c.fault);
  EXPECT_EQ(cmd.faultArg, c.faultArg);
  EXPECT_EQ(cmd.faultCmd, c.faultCmd);
}

using F = vzsim::Fault;
// PortOnly shows the defaults: one device, model ipc, no fault. PortsPastTheEnd is refused because
// two devices from 65535 would need port 65536. With two --device options and no --devices, there
// are 2 devices. An explicit --devices 3 outweighs a single --device.
INSTANTIATE_TEST_SUITE_P(
    Args, ParseTest,
    ::testing::Values(
        ParseCase{"PortOnly", {"--port", "5000"}, true, 5000, 1, "ipc", F::None, 0, 0},
        ParseCase{"Everything",
                  {"--port=6000", "--devices", "4", "--model", "dvr", "--fault", "stall", "--fault-arg", "2500",
                   "--fault-cmd", "34", "--state", "/tmp/x", "--verbose"},
                  true, 6000, 4, "dvr", F::Stall, 2500, 34},
        ParseCase{"ForeignHeads", {"--port", "1", "--fault=foreign-heads", "--fault-arg=6"}, true, 1, 1, "ipc",
                  F::ForeignHeads, 6, 0},
        ParseCase{"PortTooHigh", {"--port", "65536"}, false, 0, 0, "", F::None, 0, 0},
        ParseCase{"PortNegative", {"--port", "-1"}, false, 0, 0, "", F::None, 0, 0},
        ParseCase{"PortNotANumber", {"--port", "50x"}, false, 0, 0, "", F::None, 0, 0},
        ParseCase{"PortMissingValue", {"--port"}, false, 0, 0, "", F::None, 0, 0},
        ParseCase{"ZeroDevices", {"--port", "5000", "--devices", "0"}, false, 0, 0, "", F::None, 0, 0},
        ParseCase{"PortsPastTheEnd", {"--port", "65535", "--devices", "2"}, false, 0, 0, "", F::None, 0, 0},
        ParseCase{"UnknownFault", {"--port", "1", "--fault", "explode"}, false, 0, 0, "", F::None, 0, 0},
        ParseCase{"EmptyState", {"--port", "1", "--state", ""}, false, 0, 0, "", F::None, 0, 0},
        ParseCase{"FlagWithValue", {"--port", "1", "--verbose=yes"}, false, 0, 0, "", F::None, 0, 0},
        ParseCase{"DevicesFromCameras",
                  {"--port", "1", "--device", "h264:d1", "--device", "dvr:mpeg4:cif:15", "--fault", "jpeg-in-mpeg4"},
                  true, 1, 2, "ipc", F::JpegInMpeg4, 0, 0},
        ParseCase{"DevicesBeatCameras", {"--port", "1", "--devices", "3", "--device", "mjpeg"}, true, 1, 3, "ipc",
                  F::None, 0, 0},
        ParseCase{"BadCamera", {"--port", "1", "--device", "vp8:d1"}, false, 0, 0, "", F::None, 0, 0},
        ParseCase{"BadAlarmEvery", {"--port", "1", "--alarm-every", "0"}, false, 0, 0, "", F::None, 0, 0}),
    [](const ::testing::TestParamInfo<ParseCase>& i) { return std::string(i.param.name); });

// Parses args as the program's command line.
bool ParseArgs(const std::vector<std::string>& args, vzsim::SimCommandLine& cmd) {
  // The c_str() pointers stay valid while `args` lives, which covers the Parse call.
  std::vector<const char*> argv{"vzDevSim"};
  for (const auto& a : args) argv.push_back(a.c_str());
  return cmd.Parse(static_cast<int>(argv.size()), argv.data());
}

// Each argument is followed by a space, trailing one included; the result only labels failures
// through SCOPED_TRACE.
std::string Joined(const std::vector<std::string>& args) {
  std::string joined;
  for (const auto& a : args) joined += a + " ";
  return joined;
}

TEST(DevSimCommandLine, SearchTakesAnAddressAndTheGroupSwitchNeedsIt) {
  struct Case {
    std::vector<std::string> args;
    bool ok;
    const char* searchIP;
    bool toGroup;
  };
  const Case cases[] = {
      {{"--port", "1"}, true, "", false},
      {{"--port", "1", "--search", "0.0.0.0"}, true, "0.0.0.0", false},
      {{"--port", "1", "--search=10.77.1.2", "--search-group"}, true, "10.77.1.2", true},
      {{"--port", "1", "--search-group"}, false, "", false},
      {{"--port", "1", "--search", "10.77.1"}, false, "", false},
      {{"--port", "1", "--search", "localhost"}, false, "", false},
      {{"--port", "1", "--search"}, false, "", false},
      {{"--port", "1", "--search", "0.0.0.0", "--search-group=yes"}, false, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Joined(c.args));
    vzsim::SimCommandLine cmd;
    // `error` is streamed so a wrong outcome shows the parser's own message.
    ASSERT_EQ(ParseArgs(c.args, cmd), c.ok) << cmd.error;
    if (!c.ok) {
      EXPECT_FALSE(cmd.error.empty());
      continue;
    }
    EXPECT_EQ(cmd.searchIP, c.searchIP);
    EXPECT_EQ(cmd.options.searchToGroup, c.toGroup);
  }
}

TEST(DevSimCommandLine, BindTakesAnIPv4AddressAndDefaultsToLoopback) {
  struct Case {
    std::vector<std::string> args;
    bool ok;
    const char* address;
  };
  const Case cases[] = {
      {{"--port", "1"}, true, "127.0.0.1"},
      {{"--port", "1", "--bind", "192.168.77.6"}, true, "192.168.77.6"},
      {{"--bind=10.0.0.9", "--port", "1"}, true, "10.0.0.9"},
      {{"--port", "1", "--bind", "192.168.77"}, false, ""},
      {{"--port", "1", "--bind", "localhost"}, false, ""},
      {{"--port", "1", "--bind", "::1"}, false, ""},
      {{"--port", "1", "--bind="}, false, ""},
      {{"--port", "1", "--bind"}, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Joined(c.args));
    vzsim::SimCommandLine cmd;
    ASSERT_EQ(ParseArgs(c.args, cmd), c.ok) << cmd.error;
    if (!c.ok) {
      // Every refusal here must name the --bind option in its message.
      EXPECT_NE(cmd.error.find("--bind"), std::string::npos) << cmd.error;
      continue;
    }
    EXPECT_EQ(cmd.options.bindAddress, c.address);
  }
}

// The local addresses ("AABBCCDD:PPPP" as the kernel writes them) of the
// listening TCP sockets the process `pid` holds. A connect would not do:
// another test in the same namespace may listen on 127.0.0.1 with the very
// port number the kernel gave this program on its own address.
std::vector<std::string> ListeningAddresses(pid_t pid) {
  // Collects the inode numbers of the process's sockets from the /proc/<pid>/fd links. Errors go
  // to `ec`, so an unreadable entry gives an empty target and is skipped.
  std::vector<std::string> inodes;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
    const std::string target = std::filesystem::read_symlink(e.path(), ec).string();
    // A link reads like "socket:[4711]". The 8-character prefix and the closing bracket are cut,
    // leaving "4711" (size 13, substr(8, 4)).
    if (target.rfind("socket:[", 0) == 0) inodes.push_back(target.substr(8, target.size() - 9));
  }
  std::vector<std::string> out;
  // /proc/net/tcp lists IPv4 TCP sockets only, one per row, with whitespace-separated columns.
  std::ifstream in("/proc/net/tcp");
  std::string line;
  std::getline(in, line);  // the column heads
  while (std::getline(in, line)) {
    std::istringstream f(line);
    std::string slot, local, remote, state, queues, timer, retr, uid, timeout, inode;
    // The tenth column is the inode, matched as text against the ones collected above.
    f >> slot >> local >> remote >> state >> queues >> timer >> retr >> uid >> timeout >> inode;
    // Keeps the local address of rows in the listening state (0A) that belong to this process.
    if (state == "0A" && std::find(inodes.begin(), inodes.end(), inode) != inodes.end()) out.push_back(local);
  }
  return out;
}

// A device "on the LAN": inside the test's own network namespace only
// (scripts/in-netns.sh), where the address is put on its loopback. The
// program serves that address, names it, and nothing on 127.0.0.1.
TEST(DevSimProgram, ServesTheBoundAddressOnly) {
  // The address added below changes the machine's loopback, so the test runs only where the
  // environment marks a private namespace.
  if (std::getenv("VZ_IN_NETNS") == nullptr) GTEST_SKIP() << "only inside the test's own network namespace";
  // Adding the address may fail because it is already there from an earlier run; the output and
  // status are ignored.
  static constexpr const char* kLanIP = "192.168.77.6";
  (void)std::system((std::string("ip addr add ") + kLanIP + "/32 dev lo 2>/dev/null").c_str());
  vztest::TempDir dir;
  Program p({"--port", "0", "--bind", kLanIP, "--devices", "2", "--state", dir.str()});
  const std::vector<std::string> lines = p.ReadLines(2);
  // Both listening lines must name the bound address, not 127.0.0.1.
  static const std::regex kLine(R"(device (\d) listening on 192\.168\.77\.6:(\d+))");
  ASSERT_EQ(lines.size(), 2u) << p.Out() << p.Err();
  for (int k = 0; k < 2; ++k) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines[static_cast<size_t>(k)], m, kLine)) << lines[static_cast<size_t>(k)];
    EXPECT_EQ(std::stoi(m[1]), k);
    const auto port = static_cast<uint16_t>(std::stoul(m[2]));
    SimTestClient c;
    ASSERT_TRUE(c.Connect(port, kLanIP));
    vz::TLoginReply reply;
    // The admin account answers with level 3.
    ASSERT_TRUE(c.Login("admin", "admin", 0, &reply));
    EXPECT_EQ(reply.UserLevel, 3);
  }
  // Nothing of the program listens anywhere but on the bound address.
  const std::vector<std::string> listening = ListeningAddresses(p.Pid());
  // At least the two device sockets must be found. Every listening socket's local address must
  // start with the bound address's kernel form followed by a colon, whatever its port.
  EXPECT_GE(listening.size(), 2u);
  for (const std::string& local : listening) EXPECT_EQ(local.rfind("064DA8C0:", 0), 0u) << local;
  p.Signal(SIGTERM);
  EXPECT_EQ(p.Wait(), 0) << p.Err();
}

TEST(DevSimFaultNames, EveryFaultRoundTripsThroughItsName) {
  // The fault list the names must cover, None included.
  const vzsim::Fault all[] = {F::None,         F::RefuseLogin,   F::WrongCode,      F::ResultZero,
                              F::Stall,        F::CloseMidPacket, F::ForeignHeads, F::StreamSilent,
                              F::StreamGarbage, F::StreamOverLong, F::StreamCut,    F::ClockBack,
                              F::JpegInMpeg4,   F::StreamFlood};
  for (vzsim::Fault f : all) {
    // back starts as Stall, not None, so a parse that writes nothing fails for every fault except
    // Stall itself.
    vzsim::Fault back = F::Stall;
    ASSERT_TRUE(vzsim::ParseFaultName(vzsim::FaultName(f), &back)) << vzsim::FaultName(f);
    EXPECT_EQ(back, f);
  }
}

// One camera description with the result expected from ParseCamera.
struct CameraCase {
  const char* text;
  bool ok;
  vzsim::SimCamera want;
};

TEST(DevSimCamera, ReadsModelCodecSizeRateBitRateAndKeyInterval) {
  // Fields after the model and codec are: a named size (d1, cif, 720p, 1080p) or WxH, then frame
  // rate, kilobits per second and key interval, and 0 means not given. "busy" is accepted only
  // before the codec and never alone. A zero rate, an 8x8 size, a codec outside the known set and
  // a seventh field are refused.
  const CameraCase cases[] = {
      {"h264", true, {"", 2, 0, 0, 0, 0, 0}},
      {"h264:d1", true, {"", 2, 704, 576, 0, 0, 0}},
      {"dvr:mpeg4:cif:15:768:30", true, {"dvr", 0, 352, 288, 15, 768, 30}},
      {"ipc:mjpeg:640x480:10", true, {"ipc", 1, 640, 480, 10, 0, 0}},
      {"h264:720p", true, {"", 2, 1280, 720, 0, 0, 0}},
      {"busy:h264:1080p", true, {"", 2, 1920, 1080, 0, 0, 0, true}},
      {"dvr:busy:mpeg4", true, {"dvr", 0, 0, 0, 0, 0, 0, true}},
      {"busy", false, {}},
      {"h264:busy", false, {}},
      {"", false, {}},
      {"dvr", false, {}},
      {"h265:d1", false, {}},
      {"h264:704x", false, {}},
      {"h264:8x8", false, {}},
      {"h264:d1:0", false, {}},
      {"h264:d1:25:1024:50:7", false, {}},
  };
  for (const CameraCase& c : cases) {
    vzsim::SimCamera got;
    std::string error;
    ASSERT_EQ(vzsim::ParseCamera(c.text, &got, &error), c.ok) << c.text << ": " << error;
    if (!c.ok) {
      EXPECT_FALSE(error.empty()) << c.text;
      continue;
    }
    // The fields are compared one by one, each labelled with its input text.
    EXPECT_EQ(got.model, c.want.model) << c.text;
    EXPECT_EQ(got.codec, c.want.codec) << c.text;
    EXPECT_EQ(got.width, c.want.width) << c.text;
    EXPECT_EQ(got.height, c.want.height) << c.text;
    EXPECT_EQ(got.fps, c.want.fps) << c.text;
    EXPECT_EQ(got.kbps, c.want.kbps) << c.text;
    EXPECT_EQ(got.keyInterval, c.want.keyInterval) << c.text;
    EXPECT_EQ(got.busy, c.want.busy) << c.text;
  }
}

}  // namespace
}  // namespace devsimtest
