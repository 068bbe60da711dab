// The remote connection's flush against a device that stops reading: it
// waits while the device has not taken the controls, returns once it has
// taken every byte, and says false once the connection is closed.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "DevicePackets.h"
#include "ScriptedPeer.h"
#include "WaitUntil.h"
#include "class_RemoteRecConn.h"
#include "vz_protocol.h"

namespace {

TEST(RemoteRecConnFlush, WaitsUntilTheDeviceHasTakenEveryByte) {
  // The device logs the caller in, sends a little stream nobody reads, then
  // reads nothing until a while after it is told to drain, so a flush that
  // does not wait returns before the device has taken anything. Its small
  // receive buffer lets a few controls fill the window.
  std::atomic<bool> drain{false};
  std::atomic<long> readAfterLogin{0};
  std::atomic<bool> closed{false};
  linktest::ScriptedPeer dev(
      [&](int fd) {
        vz::TCmdPkt req{};
        vz::TLoginReply reply;
        reply.LoginId = 77;
        vz::TCmdPkt out{};
        vztest::BuildLoginReply(reply, out);
        const std::vector<uint8_t> stream(3000, 0x5a);
        if (linktest::ScriptedPeer::ReadAll(fd, vz::PktBytes(req), vz::kPktSize) &&
            linktest::ScriptedPeer::WriteAll(fd, vz::PktBytes(out), vz::kPktSize) &&
            linktest::ScriptedPeer::WriteAll(fd, stream.data(), stream.size())) {
          vztest::WaitUntil([&] { return drain.load(); });
          std::this_thread::sleep_for(std::chrono::milliseconds(100));
          uint8_t byte = 0;
          while (linktest::ScriptedPeer::ReadAll(fd, &byte, 1)) ++readAfterLogin;
        }
        closed = true;
      },
      1, 4096);
  vz::TRemoteRecConn conn(vz::TRemoteTarget{"127.0.0.1", dev.Port(), "admin", "admin", 0});
  ASSERT_TRUE(conn.ConnectLogin());
  EXPECT_TRUE(conn.Flush(0)) << "the device answered the login, so it had taken the request";

  // Controls pile up behind the shut window; the flush must not claim them.
  int sent = 0;
  bool waited = false;
  while (sent < 10 && !waited) {
    ASSERT_TRUE(conn.PlayCtrl(1, 1, 0));
    ++sent;
    waited = !conn.Flush(20);
  }
  ASSERT_TRUE(waited) << sent << " controls (" << sent * vz::kPktSize
                      << " bytes) all taken by a device that reads nothing";

  drain = true;
  EXPECT_TRUE(conn.Flush(5000));
  conn.Close();
  EXPECT_FALSE(conn.Flush(0)) << "a closed connection has nothing to flush into";
  ASSERT_TRUE(vztest::WaitUntil([&] { return closed.load(); }));
  EXPECT_EQ(readAfterLogin.load(), static_cast<long>(sent * vz::kPktSize)) << "every control reached the device";
}

}  // namespace
