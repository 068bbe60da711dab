// The LAN search on veth pairs between two namespaces of the test's own:
// the SDK's sockets on the "PC" side, the simulator's responder or a raw
// sender on the devices' side.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "DevSim.h"
#include "MyUDP.h"
#include "SdkTime.h"
#include "SearchNetns.h"
#include "SearchPacket.h"
#include "SimSearch.h"
#include "TestEnv.h"
#include "class_Search.h"
#include "vzSDK.h"
#include "WaitUntil.h"

namespace {

using searchtest::SearchNetns;

struct Seen {
  int32_t type, channels, dataPort, httpPort;
  std::string name, ip, mac, mask, gateway, dns;
};
std::vector<Seen> g_seen;  // the test thread's only: callbacks run there

int32_t OnDevice(int32_t type, int32_t channels, int32_t dataPort, int32_t httpPort, const char* name, const char* ip,
                 const char* mac, const char* mask, const char* gateway, const char* dns) {
  g_seen.push_back({type, channels, dataPort, httpPort, name, ip, mac, mask, gateway, dns});
  return 0;
}

// A PC whose local clock reads 2001-01-01 00:00:00 (978307200 local seconds).
vz::DateTimeParts NewYear2001() {
  vz::DateTimeParts p;
  p.year = 2001;
  p.month = 1;
  p.day = 1;
  return p;
}

constexpr auto kPatience = std::chrono::seconds(20);

bool WaitSteps(const std::function<bool()>& done, const std::function<void()>& step) {
  return vztest::WaitUntil(done, kPatience, step);
}

vzsim::SimSearchAnswer Device(const char* name, const char* ip, int32_t type, int32_t channels) {
  vzsim::SimSearchDevice d(name, ip, type, channels, 5000 + channels);
  d.mac = "02:00:00:00:00:01";
  d.mask = "255.255.255.0";
  d.gateway = "10.77.1.254";
  d.dns = "10.77.1.253";
  return vzsim::SimSearchAnswerOf(d);
}

std::multiset<std::pair<std::string, int>> Senders(const std::vector<vzsim::SimSearchRequest>& heard, size_t from,
                                                   uint32_t cmd) {
  std::multiset<std::pair<std::string, int>> out;
  for (size_t i = from; i < heard.size(); ++i) {
    if (heard[i].cmd == cmd) out.insert({heard[i].fromIP, heard[i].fromPort});
  }
  return out;
}

// The devices' side of the search requests: every request the PCs send to
// port 2000, as bytes, with its sender. Shares the port with the responders.
class RequestTap {
 public:
  explicit RequestTap(SearchNetns& ns) {
    ns.InDevices([&] {
      fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
      const int one = 1;
      ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
      sockaddr_in any{};
      any.sin_family = AF_INET;
      any.sin_port = htons(2000);
      if (::bind(fd_, reinterpret_cast<sockaddr*>(&any), sizeof any) != 0) {
        ::close(fd_);
        fd_ = -1;
      }
    });
  }
  ~RequestTap() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool Ok() const { return fd_ >= 0; }

  struct Request {
    std::string from;  // "address:port"
    std::vector<uint8_t> bytes;
  };
  // The next `n` requests from a PC address (10.77.K.1); fewer when they do
  // not come in time.
  std::vector<Request> Next(size_t n) {
    std::vector<Request> out;
    const auto end = std::chrono::steady_clock::now() + kPatience;
    while (out.size() < n && std::chrono::steady_clock::now() < end) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) continue;
      std::vector<uint8_t> buf(2048);
      sockaddr_in from{};
      socklen_t len = sizeof from;
      const ssize_t got = ::recvfrom(fd_, buf.data(), buf.size(), 0, reinterpret_cast<sockaddr*>(&from), &len);
      char ip[INET_ADDRSTRLEN] = {};
      ::inet_ntop(AF_INET, &from.sin_addr, ip, sizeof ip);
      const std::string text(ip);
      if (got < 0 || text.size() < 2 || text.compare(text.size() - 2, 2, ".1") != 0) continue;
      buf.resize(static_cast<size_t>(got));
      out.push_back({text + ":" + std::to_string(ntohs(from.sin_port)), std::move(buf)});
    }
    return out;
  }

 private:
  int fd_ = -1;
};

// A search request as the devices expect it, written out by hand: the
// 1460-byte packet with marker 0xAAAAAAAA, length 1452, command 26 and
// nothing else.
std::vector<uint8_t> ExpectedSearchRequest() {
  std::vector<uint8_t> p(1460, 0);
  const uint8_t head[] = {0xAA, 0xAA, 0xAA, 0xAA, 0xAC, 0x05, 0, 0, 0, 0, 0, 0, 26, 0, 0, 0};
  std::memcpy(p.data(), head, sizeof head);
  return p;
}

class SearchNet : public ::testing::Test {
 protected:
  void SetUp() override { g_seen.clear(); }
  void TearDown() override { vz::SetSdkClockSources(nullptr, nullptr); }

  bool Build(int interfaces) { return ns_.Create(interfaces, &why_); }

  void StartResponder() { responder_ = NewResponder(&answers_, false); }

  // A responder answering with *answers (read under lock_), to the requester
  // or to the search group.
  std::unique_ptr<vzsim::SimSearch> NewResponder(const std::vector<vzsim::SimSearchAnswer>* answers, bool toGroup) {
    auto responder = std::make_unique<vzsim::SimSearch>(
        [this, answers] {
          std::lock_guard<std::mutex> lock(lock_);
          return *answers;
        },
        [this](int64_t seconds) {
          std::lock_guard<std::mutex> lock(lock_);
          times_.push_back(seconds);
        });
    responder->SetAnswerToGroup(toGroup);
    std::string error;
    ns_.InDevices([&] { EXPECT_TRUE(responder->Start("0.0.0.0", 2000, &error)) << error; });
    return responder;
  }

  bool PumpUntil(vz::TSearch& search, const std::function<bool()>& done) {
    return WaitSteps(done, [&] { search.ProcessEvents(50); });
  }

  SearchNetns ns_;  // first in, last out
  std::string why_;
  std::mutex lock_;  // guards answers_, groupAnswers_ and times_ (the responders' threads read them)
  std::vector<vzsim::SimSearchAnswer> answers_;
  std::vector<vzsim::SimSearchAnswer> groupAnswers_;
  std::vector<int64_t> times_;
  std::unique_ptr<vzsim::SimSearch> responder_;
};

TEST_F(SearchNet, OneCallbackPerDeviceHeardTwiceAndAgainOnANewSearch) {
  if (!Build(2)) GTEST_SKIP() << why_;
  answers_ = {Device("Front door", "10.77.1.50", 1, 1), Device("Yard", "10.77.2.60", 2, 4)};
  StartResponder();
  vz::TSearch search;
  ASSERT_TRUE(search.Init(&OnDevice));
  ASSERT_EQ(search.Ports(), (std::vector<int>{1999, 2000}));

  for (size_t round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(search.SearchDevice());
    // Both devices answer on both networks: four replies per search.
    ASSERT_TRUE(PumpUntil(search, [&] { return search.RepliesDelivered() >= 4 * round; }));
    search.ProcessEvents(100);
    ASSERT_EQ(g_seen.size(), 2 * round);
    std::set<std::string> ips{g_seen[2 * round - 2].ip, g_seen[2 * round - 1].ip};
    EXPECT_EQ(ips, (std::set<std::string>{"10.77.1.50", "10.77.2.60"}));
  }
  const Seen& yard = g_seen[0].ip == "10.77.2.60" ? g_seen[0] : g_seen[1];
  EXPECT_EQ(yard.type, 2);
  EXPECT_EQ(yard.channels, 4);
  EXPECT_EQ(yard.dataPort, 5004);
  EXPECT_EQ(yard.httpPort, 80);
  EXPECT_EQ(yard.name, "Yard");
  EXPECT_EQ(yard.mac, "02:00:00:00:00:01");
  EXPECT_EQ(yard.mask, "255.255.255.0");
  EXPECT_EQ(yard.gateway, "10.77.1.254");
  EXPECT_EQ(yard.dns, "10.77.1.253");

  // Each socket sent its own request, from its own address and port.
  const auto heard = responder_->Heard();
  for (const auto& r : heard) EXPECT_EQ(r.arg, 0);
  EXPECT_EQ(Senders(heard, 0, 26), (std::multiset<std::pair<std::string, int>>{
                                       {"10.77.1.1", 1999}, {"10.77.1.1", 1999}, {"10.77.2.1", 2000}, {"10.77.2.1", 2000}}));
  EXPECT_TRUE(search.Free());
  EXPECT_EQ(search.Ports(), std::vector<int>{});
}

// Devices that answer to the group, devices that answer by unicast and one
// that answers both ways; every device hears both PC addresses' requests, so
// each answer arrives on both sockets. Each device is still reported once
// per search, and the requests are what they always were.
TEST_F(SearchNet, GroupAndUnicastAnswersAreEachReportedOncePerSearch) {
  if (!Build(2)) GTEST_SKIP() << why_;
  const vzsim::SimSearchAnswer both = Device("Gate", "10.77.2.80", 1, 1);
  answers_ = {Device("Hall", "10.77.1.70", 1, 2), both};
  groupAnswers_ = {Device("Front door", "10.77.1.50", 1, 1), Device("Yard", "10.77.2.60", 2, 4), both};
  RequestTap tap(ns_);
  ASSERT_TRUE(tap.Ok());
  StartResponder();
  auto groupResponder = NewResponder(&groupAnswers_, true);
  ASSERT_TRUE(responder_->Running() && groupResponder->Running());
  vz::TSearch search;
  ASSERT_TRUE(search.Init(&OnDevice));
  ASSERT_EQ(search.Ports(), (std::vector<int>{1999, 2000}));

  const std::vector<uint8_t> expected = ExpectedSearchRequest();
  for (size_t round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    const size_t before = g_seen.size();
    const uint64_t delivered = search.RepliesDelivered();
    ASSERT_TRUE(search.SearchDevice());
    // Two unicast and three group answers on each of the two networks.
    ASSERT_TRUE(PumpUntil(search, [&] { return search.RepliesDelivered() >= delivered + 10; }));
    search.ProcessEvents(100);
    EXPECT_EQ(search.RepliesDelivered(), delivered + 10);
    std::multiset<std::string> ips;
    for (size_t i = before; i < g_seen.size(); ++i) ips.insert(g_seen[i].ip);
    EXPECT_EQ(ips, (std::multiset<std::string>{"10.77.1.50", "10.77.1.70", "10.77.2.60", "10.77.2.80"}));

    const auto requests = tap.Next(2);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ((std::set<std::string>{requests[0].from, requests[1].from}),
              (std::set<std::string>{"10.77.1.1:1999", "10.77.2.1:2000"}));
    for (const auto& r : requests) EXPECT_EQ(r.bytes, expected) << r.from;
  }
  // A group answer carries the same fields as a unicast one.
  const auto yard = std::find_if(g_seen.begin(), g_seen.end(), [](const Seen& x) { return x.ip == "10.77.2.60"; });
  ASSERT_NE(yard, g_seen.end());
  EXPECT_EQ(yard->name, "Yard");
  EXPECT_EQ(yard->channels, 4);
  EXPECT_EQ(yard->dataPort, 5004);
}

// The simulator's group switch: the answer is addressed to the group at the
// asking port, out of the interface that reaches the asker; a socket bound
// to the group address (which hears nothing else) receives it.
TEST_F(SearchNet, TheSimulatorAnswersToTheGroupAtTheAskingPort) {
  if (!Build(2)) GTEST_SKIP() << why_;
  groupAnswers_ = {Device("Yard", "10.77.2.60", 2, 4)};
  auto groupResponder = NewResponder(&groupAnswers_, true);
  ASSERT_TRUE(groupResponder->Running());
  const int asker = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  const int listener = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(asker, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in from{};
  from.sin_family = AF_INET;
  ::inet_pton(AF_INET, SearchNetns::PcIP(2).c_str(), &from.sin_addr);
  ASSERT_EQ(::bind(asker, reinterpret_cast<sockaddr*>(&from), sizeof from), 0);
  socklen_t fromLen = sizeof from;
  ASSERT_EQ(::getsockname(asker, reinterpret_cast<sockaddr*>(&from), &fromLen), 0);
  sockaddr_in group{};
  group.sin_family = AF_INET;
  group.sin_port = from.sin_port;
  ::inet_pton(AF_INET, "239.255.255.250", &group.sin_addr);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&group), sizeof group), 0);
  ip_mreq member{};
  member.imr_multiaddr = group.sin_addr;
  member.imr_interface = from.sin_addr;
  ASSERT_EQ(::setsockopt(listener, IPPROTO_IP, IP_ADD_MEMBERSHIP, &member, sizeof member), 0);

  // Asked by unicast on the second network only.
  const std::vector<uint8_t> request = ExpectedSearchRequest();
  sockaddr_in device{};
  device.sin_family = AF_INET;
  device.sin_port = htons(2000);
  ::inet_pton(AF_INET, SearchNetns::DevIP(2).c_str(), &device.sin_addr);
  ASSERT_EQ(::sendto(asker, request.data(), request.size(), 0, reinterpret_cast<sockaddr*>(&device), sizeof device),
            static_cast<ssize_t>(request.size()));
  pollfd p{listener, POLLIN, 0};
  ASSERT_EQ(::poll(&p, 1, static_cast<int>(std::chrono::milliseconds(kPatience).count())), 1);
  std::vector<uint8_t> reply(2048);
  sockaddr_in sender{};
  socklen_t senderLen = sizeof sender;
  const ssize_t got = ::recvfrom(listener, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr*>(&sender), &senderLen);
  ASSERT_EQ(got, 1460);
  char senderIP[INET_ADDRSTRLEN] = {};
  ::inet_ntop(AF_INET, &sender.sin_addr, senderIP, sizeof senderIP);
  EXPECT_EQ(std::string(senderIP), SearchNetns::DevIP(2));
  vz::TSearchReply parsed;
  ASSERT_TRUE(vz::ParseSearchReply(reply.data(), static_cast<size_t>(got), &parsed));
  EXPECT_STREQ(parsed.DevIP, "10.77.2.60");
  EXPECT_STREQ(parsed.DevName, "Yard");
  EXPECT_EQ(parsed.ChlCount, 4);
  ::close(asker);
  ::close(listener);
}

// The shared group rule on its own: a component on a unicast address hears
// its own datagrams and, with HearGroup, its group at its port arriving on
// its interface, but not the same group arriving on another interface (that
// one a member there too), nor anything once deactivated.
TEST_F(SearchNet, AGroupReceiverHearsItsGroupOnItsOwnInterfaceOnly) {
  if (!Build(2)) GTEST_SKIP() << why_;
  std::mutex heardLock;
  std::vector<std::string> heard;  // guarded by heardLock
  vz::TMyUDP first, second;
  for (auto* udp : {&first, &second}) {
    udp->SetMultiCastIP("239.255.255.250");
    udp->SetHearGroup(true);
  }
  first.SetLocalIP(SearchNetns::PcIP(1));
  first.SetPort(1999);
  first.SetOnRecvData([&](vz::TMyUDP*, const char* buf, int len, const std::string&, int) {
    std::lock_guard<std::mutex> lock(heardLock);
    heard.emplace_back(buf, static_cast<size_t>(len > 0 ? len : 0));
  });
  second.SetLocalIP(SearchNetns::PcIP(2));
  second.SetPort(2000);  // a member on the second interface
  std::vector<int> errors;
  first.SetOnError([&](vz::TMyUDP*, int code) { errors.push_back(code); });
  first.SetActive(true);
  second.SetActive(true);
  ASSERT_TRUE(first.Active() && second.Active());
  EXPECT_EQ(errors, std::vector<int>{});

  int sender = -1;
  ns_.InDevices([&] { sender = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0); });
  ASSERT_GE(sender, 0);
  auto send = [&](const std::string& text, const std::string& to, int via) {
    ip_mreqn out{};
    ::inet_pton(AF_INET, SearchNetns::DevIP(via).c_str(), &out.imr_address);
    ASSERT_EQ(::setsockopt(sender, IPPROTO_IP, IP_MULTICAST_IF, &out, sizeof out), 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(1999);
    ::inet_pton(AF_INET, to.c_str(), &a.sin_addr);
    ASSERT_EQ(::sendto(sender, text.data(), text.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a),
              static_cast<ssize_t>(text.size()));
  };
  auto heardNow = [&] {
    std::lock_guard<std::mutex> lock(heardLock);
    return heard;
  };
  auto waitForLast = [&](const std::string& text) {
    return WaitSteps([&] { auto h = heardNow(); return !h.empty() && h.back() == text; },
                   [] { std::this_thread::sleep_for(std::chrono::milliseconds(5)); });
  };
  send("unicast", SearchNetns::PcIP(1), 1);
  ASSERT_TRUE(waitForLast("unicast"));
  send("other interface", "239.255.255.250", 2);
  send("group", "239.255.255.250", 1);
  ASSERT_TRUE(waitForLast("group"));
  EXPECT_EQ(heardNow(), (std::vector<std::string>{"unicast", "group"}));

  // Reopened: the group receiver comes back with the socket.
  first.SetActive(false);
  first.SetActive(true);
  send("again", "239.255.255.250", 1);
  ASSERT_TRUE(waitForLast("again"));
  EXPECT_EQ(heardNow().size(), 3u);
  first.SetActive(false);
  ::close(sender);
}

// The vzDevSim program answering to the group is found through the exports.
TEST_F(SearchNet, TheSimulatorProgramAnsweringToTheGroupIsFound) {
  if (!Build(1)) GTEST_SKIP() << why_;
  vztest::TempDir dir;
  int out[2] = {-1, -1};
  ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
  pid_t pid = -1;
  const std::string state = dir.str();
  // Forked from inside the devices' namespace, the program lives there.
  ns_.InDevices([&] {
    pid = ::fork();
    if (pid == 0) {
      ::dup2(out[1], 1);
      const char* argv[] = {VZ_DEVSIM_EXE, "--port",   "0",    "--state", state.c_str(), "--search", "0.0.0.0",
                            "--search-group", nullptr};
      ::execv(VZ_DEVSIM_EXE, const_cast<char* const*>(argv));
      ::_exit(127);
    }
  });
  ::close(out[1]);
  ASSERT_GT(pid, 0);
  // Searching before the responder is bound would find nothing: wait for its line.
  std::string printed;
  const bool ready = WaitSteps([&] { return printed.find("search on 0.0.0.0:2000\n") != std::string::npos; }, [&] {
    pollfd p{out[0], POLLIN, 0};
    char buf[256];
    if (::poll(&p, 1, 50) == 1) {
      const ssize_t got = ::read(out[0], buf, sizeof buf);
      if (got > 0) printed.append(buf, static_cast<size_t>(got));
    }
  });
  if (ready) {
    ASSERT_TRUE(vzSearch_Init(&OnDevice));
    ASSERT_TRUE(vzSearch_SearchDevice());
    EXPECT_TRUE(WaitSteps([] { return !g_seen.empty(); }, [] { vzSearch_ProcessEvents(50); }));
    vzSearch_ProcessEvents(200);
    EXPECT_EQ(g_seen.size(), 1u);
    EXPECT_TRUE(vzSearch_Free());
  }
  ::kill(pid, SIGTERM);
  int status = -1;
  ::waitpid(pid, &status, 0);
  ::close(out[0]);
  ASSERT_TRUE(ready) << printed;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST_F(SearchNet, MalformedAndAddresslessRepliesAreDropped) {
  if (!Build(1)) GTEST_SKIP() << why_;
  vz::TSearch search;
  ASSERT_TRUE(search.Init(&OnDevice));
  ASSERT_EQ(search.Ports(), std::vector<int>{1999});
  int sender = -1;
  ns_.InDevices([&] {
    sender = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, SearchNetns::DevIP(1).c_str(), &local.sin_addr);
    ASSERT_EQ(::bind(sender, reinterpret_cast<sockaddr*>(&local), sizeof local), 0);
  });
  ASSERT_GE(sender, 0);
  auto reply = [](const char* ip) { return vzsim::SimSearchReply(Device("cam", ip, 1, 1)); };
  auto patched = [&](size_t at, uint32_t value) {
    std::vector<uint8_t> p = reply("10.77.1.70");
    std::memcpy(p.data() + at, &value, 4);
    return p;
  };
  auto resized = [&](size_t size) {
    std::vector<uint8_t> p = reply("10.77.1.71");
    p.resize(size, 0);
    return p;
  };
  // In sending order: everything before the last reply must be dropped or
  // reported once; the last one shows the earlier ones were all processed.
  const std::vector<std::vector<uint8_t>> datagrams = {
      resized(1459),        resized(1461),         resized(9000),         resized(0),
      patched(12, 17),      patched(0, 0xAAAAAAAB), patched(4, 1451),     reply(""),
      reply("0.0.0.0"),     reply("10.77.1.80"),   reply("10.77.1.80"),  reply("10.77.1.81"),
  };
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(1999);
  ::inet_pton(AF_INET, SearchNetns::PcIP(1).c_str(), &to.sin_addr);
  for (const auto& d : datagrams) {
    ASSERT_EQ(::sendto(sender, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to),
              static_cast<ssize_t>(d.size()));
  }
  ASSERT_TRUE(PumpUntil(search, [&] { return !g_seen.empty() && g_seen.back().ip == "10.77.1.81"; }));
  ASSERT_EQ(g_seen.size(), 2u);
  EXPECT_EQ(g_seen[0].ip, "10.77.1.80");
  ::close(sender);
}

TEST_F(SearchNet, AFullAddressTableIgnoresFurtherDevices) {
  if (!Build(1)) GTEST_SKIP() << why_;
  vz::TSearch search;
  ASSERT_TRUE(search.Init(&OnDevice));
  ASSERT_TRUE(search.SearchDevice());  // nobody answers; the table starts empty
  int sender = -1;
  ns_.InDevices([&] { sender = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0); });
  ASSERT_GE(sender, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(1999);
  ::inet_pton(AF_INET, SearchNetns::PcIP(1).c_str(), &to.sin_addr);
  const size_t devices = vz::TSearch::kTableSize + 2;
  for (size_t i = 0; i < devices; ++i) {
    const std::string ip = "10.78." + std::to_string(i / 200) + "." + std::to_string(i % 200 + 1);
    const vzsim::SimSearchAnswer a = Device("cam", ip.c_str(), 1, 1);
    const std::vector<uint8_t> d = vzsim::SimSearchReply(a);
    ASSERT_EQ(::sendto(sender, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to),
                       static_cast<ssize_t>(d.size()));
    // In small batches, so no socket buffer overflows on a busy machine.
    if (i % 16 == 15 || i + 1 == devices) {
      ASSERT_TRUE(PumpUntil(search, [&] { return search.RepliesDelivered() >= i + 1; }));
    }
  }
  ASSERT_EQ(g_seen.size(), vz::TSearch::kTableSize);
  EXPECT_EQ(g_seen.back().ip, "10.78.2.112");  // the 512th
  ::close(sender);
}

TEST_F(SearchNet, PortsCountUpwardFrom1999AcrossAddresses) {
  if (!Build(3)) GTEST_SKIP() << why_;
  StartResponder();
  struct Case {
    const char* what;
    std::vector<std::pair<int, int>> taken;  // interface, port
    std::vector<int> ports;
  };
  const Case cases[] = {
      {"all free", {}, {1999, 2000, 2001}},
      {"2000 taken on the second address", {{2, 2000}}, {1999, 2001, 2002}},
      {"1999 and 2000 taken on the first address", {{1, 1999}, {1, 2000}}, {2001, 2002, 2003}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<int> blockers;
    for (const auto& [k, port] : c.taken) {
      const int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_port = htons(static_cast<uint16_t>(port));
      ::inet_pton(AF_INET, SearchNetns::PcIP(k).c_str(), &a.sin_addr);
      ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
      blockers.push_back(s);
    }
    vz::TSearch search;
    ASSERT_TRUE(search.Init(&OnDevice));
    EXPECT_EQ(search.Ports(), c.ports);
    const size_t before = responder_->Heard().size();
    ASSERT_TRUE(search.SearchDevice());
    ASSERT_TRUE(WaitSteps([&] { return responder_->Heard().size() >= before + 3; },
                        [] { std::this_thread::sleep_for(std::chrono::milliseconds(10)); }));
    EXPECT_EQ(Senders(responder_->Heard(), before, 26),
              (std::multiset<std::pair<std::string, int>>{
                  {"10.77.1.1", c.ports[0]}, {"10.77.2.1", c.ports[1]}, {"10.77.3.1", c.ports[2]}}));
    for (int s : blockers) ::close(s);
  }
}

TEST_F(SearchNet, SetTimeCarriesThePCsLocalSeconds) {
  if (!Build(2)) GTEST_SKIP() << why_;
  answers_ = {Device("cam", "10.77.1.50", 1, 1)};
  StartResponder();
  vz::SetSdkClockSources(nullptr, &NewYear2001);
  vz::TSearch search;
  ASSERT_TRUE(search.Init(&OnDevice));
  ASSERT_TRUE(search.AdjustTime());
  auto timesHeard = [&] {
    std::lock_guard<std::mutex> lock(lock_);
    return times_.size();
  };
  ASSERT_TRUE(WaitSteps([&] { return timesHeard() >= 2; },
                      [] { std::this_thread::sleep_for(std::chrono::milliseconds(10)); }));
  {
    std::lock_guard<std::mutex> lock(lock_);
    EXPECT_EQ(times_, (std::vector<int64_t>{978307200, 978307200}));
  }
  EXPECT_EQ(Senders(responder_->Heard(), 0, 17),
            (std::multiset<std::pair<std::string, int>>{{"10.77.1.1", 1999}, {"10.77.2.1", 2000}}));
  // A set-time broadcast is no search: nothing is reported.
  search.ProcessEvents(200);
  EXPECT_TRUE(g_seen.empty());
}

TEST_F(SearchNet, ExportsFindTheSimulatorAndSetItsClock) {
  if (!Build(1)) GTEST_SKIP() << why_;
  vztest::TempDir dir;
  vzsim::SimOptions options;
  options.stateDir = dir.str();
  vzsim::DevSim sim(options);
  ns_.InDevices([&] {
    ASSERT_TRUE(sim.Start()) << sim.Error();
    ASSERT_TRUE(sim.StartSearch()) << sim.Error();
  });
  const vz::TDevCfg cfg = sim.Config<vz::TDevCfg>(0);
  vz::SetSdkClockSources(nullptr, &NewYear2001);
  ASSERT_TRUE(vzSearch_Init(&OnDevice));
  ASSERT_TRUE(vzSearch_SearchDevice());
  ASSERT_TRUE(WaitSteps([] { return !g_seen.empty(); }, [] { vzSearch_ProcessEvents(50); }));
  vzSearch_ProcessEvents(200);
  ASSERT_EQ(g_seen.size(), 1u);
  EXPECT_EQ(g_seen[0].ip, std::string(cfg.Net.IP, strnlen(cfg.Net.IP, sizeof cfg.Net.IP)));
  EXPECT_EQ(g_seen[0].name, std::string(cfg.DevInfo.DevName, strnlen(cfg.DevInfo.DevName, 20)));
  EXPECT_EQ(g_seen[0].dataPort, cfg.Net.DataPort);
  EXPECT_EQ(g_seen[0].channels, cfg.DevInfo.VideoChannels);
  ASSERT_TRUE(vzSearch_AdjustTime());
  // The device's clock follows the broadcast (and runs on from there).
  auto nearSetTime = [&] { return sim.DeviceTime(0) >= 978307200 && sim.DeviceTime(0) < 978307200 + 600; };
  EXPECT_TRUE(WaitSteps(nearSetTime, [] { std::this_thread::sleep_for(std::chrono::milliseconds(10)); }));
  EXPECT_TRUE(vzSearch_Free());
  // After Free nothing is reported any more, even when pumped.
  EXPECT_EQ(vzSearch_ProcessEvents(100), 0);
  ns_.InDevices([&] { sim.Stop(); });
}

TEST_F(SearchNet, QtEventLoopOfTheInitThreadDeliversReplies) {
  if (!Build(1)) GTEST_SKIP() << why_;
  answers_ = {Device("cam", "10.77.1.50", 1, 1)};
  StartResponder();
  int argc = 1;
  char name[] = "sdk_search_test";
  char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);
  vz::TSearch search;
  ASSERT_TRUE(search.Init(&OnDevice));
  ASSERT_TRUE(search.SearchDevice());
  // No ProcessEvents here: the application's own event processing reports.
  ASSERT_TRUE(WaitSteps([] { return !g_seen.empty(); }, [] {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }));
  EXPECT_EQ(g_seen[0].ip, "10.77.1.50");
  search.Free();
  // Replies posted before Free find nothing to report.
  QCoreApplication::processEvents();
  EXPECT_EQ(g_seen.size(), 1u);
}

}  // namespace
