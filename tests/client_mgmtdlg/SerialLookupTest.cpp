// The serial-number lookup: its address, its request and its reply parser.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "SerialLookup.h"

namespace {

// An empty host gives an empty URL. The serial is percent-encoded so that space, &, =, / and %
// cannot change the query. A host that carries a path, a user part, a zero or empty port, a space
// or an empty label is refused with an empty string.
TEST(SerialLookup, RequestNeedsAHostAndEncodesTheSerial) {
  EXPECT_EQ(vz::SerialLookupUrl("", "123"), "");  // no host chosen: no traffic
  EXPECT_EQ(vz::SerialLookupUrl("lookup.example:8080", "123"), "http://lookup.example:8080/ipcam/sql.asp?style=0&SN=123");
  EXPECT_EQ(vz::SerialLookupUrl("h.example", "a b&c=/%"), "http://h.example/ipcam/sql.asp?style=0&SN=a%20b%26c%3D%2F%25");
  for (const char* bad : {"h.example/x", "user@h.example", "h.example:0", "h.example:", "h example", "a..b"}) {
    EXPECT_EQ(vz::SerialLookupUrl(bad, "1"), "") << bad;
  }
  EXPECT_EQ(vz::SerialLookup("", "123"), "");
  EXPECT_EQ(vz::SerialLookup("127.0.0.1:1", "not a number"), "");  // cannot match: nothing asked
}

// The lambda builds a line of the eleven fields the parser needs, split by spaces, with the serial
// third and the address fifth. The cases show the rules. The first line is skipped as a header. An
// empty line stops the scan. The last matching line wins. An address longer than 20 characters is
// cut. An address shaped like a path is refused.
TEST(SerialLookup, ReplyLinesMatchTheSerialInTheirThirdNumber) {
  const std::string head = "header line\r\n";
  auto line = [](const char* third, const char* address) {
    return std::string("1 2 ") + third + " 4 " + address + " 5 6 7 a b c\r\n";
  };
  struct Case {
    const char* what;
    std::string reply;
    const char* serial;
    std::string address;
  } cases[] = {
      {"one matching line", head + line("77", "10.1.2.3"), "77", "10.1.2.3"},
      {"the last match wins", head + line("77", "10.1.2.3") + line("77", "10.1.2.4"), "77", "10.1.2.4"},
      {"other serials", head + line("78", "10.1.2.3"), "77", ""},
      {"the first line is never read", line("77", "10.1.2.3"), "77", ""},
      {"an empty line ends the list", head + "\r\n" + line("77", "10.1.2.3"), "77", ""},
      {"ten fields are not enough", head + "1 2 77 4 10.1.2.3 5 6 7 a b\n", "77", ""},
      {"a word in a number field", head + "1 x 77 4 10.1.2.3 5 6 7 a b c\n", "77", ""},
      {"a serial past 32 bits", head + line("77", "10.1.2.3"), "4294967373", ""},
      {"a serial that is no number", head + line("77", "10.1.2.3"), "77a", ""},
      {"a negative number stands for its 32 bits", head + line("-1", "10.1.2.3"), "4294967295", "10.1.2.3"},
      {"the address is cut to 20 characters", head + line("5", "abcdefghij.klmnopqrstuvwxyz"), "5",
       "abcdefghij.klmnopqrs"},
      {"an address that is a path is not taken", head + line("5", "../../etc"), "5", ""},
      {"tabs separate too", head + "1\t2\t5\t4\t10.0.0.1\t5\t6\t7\ta\tb\tc", "5", "10.0.0.1"},
      {"a very long word", head + "1 2 5 4 " + std::string(1000, 'x') + " 5 6 7 a b c\n", "5", std::string(20, 'x')},
  };
  // The third field is compared as a 32-bit value. "-1" is 0xFFFFFFFF, so it matches the serial
  // 4294967295. The serial 4294967373 is 2^32 + 77 and is refused rather than wrapped to 77.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(vz::ParseSerialLookupReply(c.reply, c.serial), c.address);
  }
}

// A lookup service on loopback that answers one request with body.
class OneShotServer {
 public:
  // Binding to port 0 on loopback lets the kernel pick a free port, which getsockname reads back
  // into port_. If any step fails, the constructor returns with port_ still 0 and no thread
  // started.
  explicit OneShotServer(std::string body) : body_(std::move(body)) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd_, 1) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
      return;
    }
    port_ = ntohs(a.sin_port);
    // The thread serves one connection. It reads until the blank line that ends the HTTP headers,
    // or until the peer closes, and keeps those bytes in request_. It then answers with
    // Content-Length and Connection: close.
    thread_ = std::thread([this] {
      const int c = ::accept(fd_, nullptr, nullptr);
      if (c < 0) return;
      char buf[2048];
      while (request_.find("\r\n\r\n") == std::string::npos) {
        const ssize_t n = ::recv(c, buf, sizeof buf, 0);
        if (n <= 0) break;
        request_.append(buf, static_cast<size_t>(n));
      }
      const std::string reply = "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(body_.size()) +
                                "\r\nConnection: close\r\n\r\n" + body_;
      (void)::send(c, reply.data(), reply.size(), MSG_NOSIGNAL);
      ::close(c);
    });
  }
  // Shutting the listening socket down lets a thread still blocked in accept return with c < 0, so
  // the join does not wait when no client came.
  ~OneShotServer() {
    ::shutdown(fd_, SHUT_RDWR);
    if (thread_.joinable()) thread_.join();
    ::close(fd_);
  }
  std::string Host() const { return "127.0.0.1:" + std::to_string(port_); }
  // The request the service read; waits for the service to end.
  std::string Finish() {
    // Joining first means the thread no longer writes request_ when it is read here.
    if (thread_.joinable()) thread_.join();
    return request_;
  }

 private:
  std::string body_;
  int fd_ = -1;
  int port_ = 0;
  std::string request_;
  std::thread thread_;
};

// The reply body has the header line, then one list line with serial 77 third and the address
// fifth. rfind at position 0 checks that the request begins with that GET line.
TEST(SerialLookup, AsksTheServiceAndReadsItsReply) {
  OneShotServer server("SN list\r\n0 1 77 0 10.20.30.40 0 0 0 - - -\r\n");
  EXPECT_EQ(vz::SerialLookup(server.Host(), "77"), "10.20.30.40");
  const std::string request = server.Finish();
  EXPECT_EQ(request.rfind("GET /ipcam/sql.asp?style=0&SN=77 HTTP/1.1\r\n", 0), 0u) << request;
}

}  // namespace
