#pragma once
// TWindowPoster: progress messages of a reading thread to a window named by
// its native id (QWidget::winId() of a widget in this process), as
// TVzMessageEvent. The reading thread never waits for the GUI thread: a
// message is queued and at most one delivery job is posted to the
// application at a time; the job, on the GUI thread, finds the widget and
// delivers what is queued, in order. Progress reports (11122) that follow
// each other are coalesced, so a busy GUI sees the latest position once;
// other messages (the end report 11123) are never merged away. After Close
// nothing more is delivered, so a closed player's stale reports never reach
// a window that has moved on; DropFor does the same for one window. Without
// a Qt Widgets application, or when no widget has the id, messages are
// dropped.
//
// Threads: Post from any thread; Close from the owner's thread; the queue is
// shared with the posted job (which may run after the owner is gone).
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>

namespace vz {

class TWindowPoster {
 public:
  static constexpr uint32_t kMsgCoalesced = 11122;
  // A GUI that stops taking messages costs at most this many queued reports.
  static constexpr std::size_t kMaxPending = 64;

  TWindowPoster();
  ~TWindowPoster();
  TWindowPoster(const TWindowPoster&) = delete;
  TWindowPoster& operator=(const TWindowPoster&) = delete;

  void Post(uintptr_t window, uint32_t msg, uint32_t wParam, uint32_t lParam);
  // Drops what is queued for window and not yet delivered.
  void DropFor(uintptr_t window);
  void Close();

 private:
  struct TMsg {
    uintptr_t window;
    uint32_t msg;
    uint32_t wParam;
    uint32_t lParam;
  };
  struct TShared {
    std::mutex lock;
    std::deque<TMsg> pending;  // guarded by lock
    bool jobPosted = false;    // guarded by lock: a delivery job is on its way
    bool closed = false;       // guarded by lock
  };
  static void Deliver(const std::shared_ptr<TShared>& shared);

  std::shared_ptr<TShared> shared_;
};

}  // namespace vz
