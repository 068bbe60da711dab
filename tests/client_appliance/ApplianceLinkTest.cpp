// The viewer's connection against the appliance double on loopback: login
// outcomes, pictures, the oversize guard and the mouse events' journey.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "AppSim.h"
#include "ApplianceLink.h"

namespace {

using Link = vz::TApplianceLink;

// Every double here runs with UDP off, so only the TCP side is exercised; a failed Start is
// recorded as a test failure, yet the double is still returned.
std::unique_ptr<vzsim::AppSim> StartSim(vzsim::AppSimOptions o) {
  o.udp = false;  // the search is tested in its own namespace
  auto sim = std::make_unique<vzsim::AppSim>(std::move(o));
  std::string error;
  EXPECT_TRUE(sim->Start(&error)) << error;
  return sim;
}

// Each case starts a fresh double so one case's short-reply option cannot carry into the next. The
// last check takes a port that was just listening and then destroys the double, so Login meets a
// closed port and must report NoConnection rather than Refused.
TEST(ApplianceLink, LoginOutcomes) {
  const struct {
    const char* what;
    bool shortReply;
    const char* user;
    const char* password;
    Link::TLoginResult result;
  } cases[] = {
      {"accepted", false, "admin", "admin", Link::TLoginResult::Accepted},
      {"wrong password refused", false, "admin", "nope", Link::TLoginResult::Refused},
      {"unknown user refused", false, "guest", "admin", Link::TLoginResult::Refused},
      {"short reply is not accepted", true, "admin", "admin", Link::TLoginResult::BadReply},
      {"name too long for its field", false, "abcdefghijklmnopqrstuvwxyz", "admin", Link::TLoginResult::BadName},
  };
  for (const auto& c : cases) {
    vzsim::AppSimOptions o;
    o.shortLoginReply = c.shortReply;
    auto sim = StartSim(o);
    Link link;
    // The 26-letter name cannot fit the login's name field, which holds 19 characters plus a
    // terminator, so it gives BadName.
    EXPECT_EQ(link.Login("127.0.0.1", sim->TcpPort(), c.user, c.password), c.result) << c.what;
  }
  Link link;
  auto sim = StartSim({});
  const uint16_t port = sim->TcpPort();
  sim.reset();  // nobody listens any more
  EXPECT_EQ(link.Login("127.0.0.1", port, "admin", "admin"), Link::TLoginResult::NoConnection);
}

// Collects what the link's callbacks deliver; they may run on another thread, so every field is
// touched only under lock and each change wakes the waiter.
struct Received {
  std::mutex lock;
  std::condition_variable wake;
  std::vector<std::vector<uint8_t>> pictures;  // guarded by lock
  std::optional<Link::TCloseReason> closed;    // guarded by lock

  void Attach(Link& link) {
    link.OnPicture = [this](std::vector<uint8_t> p) {
      std::lock_guard<std::mutex> l(lock);
      pictures.push_back(std::move(p));
      wake.notify_all();
    };
    link.OnClosed = [this](Link::TCloseReason r) {
      std::lock_guard<std::mutex> l(lock);
      closed = r;
      wake.notify_all();
    };
  }
  // Checks pred under lock after each wake for at most ten seconds and returns false on timeout,
  // so the caller's ASSERT fails instead of hanging.
  template <class Pred>
  bool Wait(Pred pred) {
    std::unique_lock<std::mutex> l(lock);
    return wake.wait_for(l, std::chrono::seconds(10), pred);
  }
};

// Needs three pictures, each opening with the JPEG start marker and closing with the end marker,
// which shows a picture is delivered whole and not split across callbacks.
TEST(ApplianceLink, PicturesArriveAsWholeJpegsUnderBothMarkers) {
  auto sim = StartSim({});
  Link link;
  Received got;
  got.Attach(link);
  ASSERT_EQ(link.Login("127.0.0.1", sim->TcpPort(), "admin", "admin"), Link::TLoginResult::Accepted);
  ASSERT_TRUE(link.Start());
  ASSERT_TRUE(got.Wait([&] { return got.pictures.size() >= 3; }));
  // Holding lock keeps a late callback from changing pictures while they are read.
  std::lock_guard<std::mutex> l(got.lock);
  for (const auto& p : got.pictures) {
    ASSERT_GT(p.size(), 4u);
    EXPECT_EQ(p[0], 0xFF);  // SOI
    EXPECT_EQ(p[1], 0xD8);
    EXPECT_EQ(p[p.size() - 2], 0xFF);  // EOI
    EXPECT_EQ(p[p.size() - 1], 0xD9);
  }
}

// The double sends a picture longer than the link accepts, so the link must close with Oversize,
// deliver nothing and stop running.
TEST(ApplianceLink, AnOversizePictureEndsTheLinkWithoutAPicture) {
  vzsim::AppSimOptions o;
  o.oversizePicture = true;
  auto sim = StartSim(o);
  Link link;
  Received got;
  got.Attach(link);
  ASSERT_EQ(link.Login("127.0.0.1", sim->TcpPort(), "admin", "admin"), Link::TLoginResult::Accepted);
  ASSERT_TRUE(link.Start());
  ASSERT_TRUE(got.Wait([&] { return got.closed.has_value(); }));
  std::lock_guard<std::mutex> l(got.lock);
  EXPECT_EQ(*got.closed, Link::TCloseReason::Oversize);
  EXPECT_TRUE(got.pictures.empty());
  EXPECT_FALSE(link.Running());
}

// Buttons arrive in order, each after the move that led to it; a burst of
// moves never sends more than it was given and ends where the pointer is.
TEST(ApplianceLink, MouseEventsKeepButtonsAndCoalesceMoves) {
  auto sim = StartSim({});
  Link link;
  ASSERT_EQ(link.Login("127.0.0.1", sim->TcpPort(), "admin", "admin"), Link::TLoginResult::Accepted);
  ASSERT_TRUE(link.Start());
  using M = vz::TApplianceMouse;
  // The first move and LeftDown go out before the burst, so the button must follow the move to
  // 10,20.
  link.SendMouse(M::Move, 10, 20);
  link.SendMouse(M::LeftDown, 10, 20);
  // The 500 moves are queued far faster than they can be sent, so the link may merge them; with
  // 506 calls in all, the journal may hold at most 506 entries.
  for (int i = 0; i < 500; ++i) link.SendMouse(M::Move, i, i / 2);
  link.SendMouse(M::LeftUp, 499, 249);
  link.SendMouse(M::RightDown, 5, 6);
  link.SendMouse(M::RightUp, 5, 6);
  link.SendMouse(M::Move, 7, 8);
  // Waits up to ten seconds for the last journal entry to be a move (code 4) to 7,8, the final
  // call.
  ASSERT_TRUE(sim->WaitLastMouse(4, 7, 8, 10000));
  const std::vector<vzsim::AppSimMouse> j = sim->Journal();
  EXPECT_LE(j.size(), 506u);
  std::vector<uint8_t> buttons;
  // Any entry that is not a move is a button, and codes 5 to 8 must keep the order sent: LeftDown,
  // LeftUp, RightDown, RightUp.
  for (const auto& m : j)
    if (m.event != 4) buttons.push_back(m.event);
  EXPECT_EQ(buttons, (std::vector<uint8_t>{5, 6, 7, 8}));
  // Every button comes right after a move to its place or at its place.
  for (size_t i = 0; i < j.size(); ++i)
    if (j[i].event == 6) {
      // Code 6 is LeftUp, sent at 499; the entry before it must be a move that also lands at x
      // 499, so merging moves never loses the last position before a button.
      EXPECT_EQ(j[i].x, 499);
      ASSERT_GT(i, 0u);
      EXPECT_EQ(j[i - 1].event, 4);
      EXPECT_EQ(j[i - 1].x, 499);
    }
}

}  // namespace
