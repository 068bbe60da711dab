#pragma once
// TRemoteRecConn: the command connection of one remote-recording window
// (search or playback): connect (3,000 ms), log in (send 5,000 ms, reply
// 5,000 ms), then the search (first reply 10,000 ms, every further one
// 5,000 ms), open (5,000 ms), start sending and play control; after start
// sending the device's stream comes on the same connection (ReadSome).
//
// Every wait is bounded and the long ones are cut into short slices that
// look at an optional cancel flag, so a closing window never waits out a
// silent device. Not thread-safe: one thread owns it (the window's worker
// or reading thread); other threads only set the cancel flag.
#include <atomic>
#include <cstdint>
#include <string>

#include "MySocket.h"
#include "class_RecSearchList.h"
#include "vz_remoterec.h"

namespace vz {

struct TRemoteTarget {
  std::string Host;  // as dialled; also sent in the login and search (20 bytes at most)
  int DataPort = 0;
  std::string UserName;
  std::string Password;
  int WebPort = 0;  // the device's web server, for downloads
};

class TRemoteRecConn {
 public:
  TRemoteRecConn(TRemoteTarget target, const std::atomic<bool>* cancel = nullptr);
  ~TRemoteRecConn();
  TRemoteRecConn(const TRemoteRecConn&) = delete;
  TRemoteRecConn& operator=(const TRemoteRecConn&) = delete;

  // Connects and logs in; true when logged in (also when it already was).
  bool ConnectLogin();
  bool LoggedIn() const { return loginId_ != 0 && skt_.Active(); }
  void Close();

  // Connects and logs in if needed, sends the search and collects the
  // replies into `list` until it ends or a reply does not come in time.
  // False when nothing could be listed (no login, no first reply, refused).
  bool Search(uint32_t fromSeconds, uint32_t toSeconds, TRecSearchList& list);
  // The web port of the device's network record (code 34), for downloads
  // when the caller was given none; 0 when it cannot be read or is no port.
  int ReadWebPort();
  // Code 6: the recording's 256-byte header; false without a code-6 reply.
  bool Open(const std::string& fileName, uint8_t (&header)[rrec::kRecHeaderBytes]);
  // Code 3: the device starts sending the recording on this connection.
  bool PlayStart(const std::string& fileName);
  // Code 12.
  bool PlayCtrl(uint32_t state, uint32_t speed, uint32_t position);

  // Reads what has arrived, up to max bytes, waiting at most timeoutMs for
  // the first: the count, 0 when nothing came, -1 when the device closed
  // the connection or it failed (the login is forgotten then).
  int ReadSome(uint8_t* buf, int max, int timeoutMs);
  // Waits until the device has taken every byte sent so far, up to timeoutMs;
  // false when it has not (or the connection is gone). Closing a connection
  // with stream data still unread resets it, and a reset drops whatever had
  // not left yet: the last controls are flushed before the close.
  bool Flush(int timeoutMs);

 private:
  bool Send(const TCmdPkt& p);
  // One 1460-byte reply within timeoutMs, in cancel-checked slices.
  bool Reply(TCmdPkt& out, int timeoutMs);
  bool Cancelled() const { return cancel_ != nullptr && cancel_->load(); }

  const TRemoteTarget target_;
  const std::atomic<bool>* cancel_;
  TMyCSkt skt_;
  uint32_t loginId_ = 0;
};

}  // namespace vz
