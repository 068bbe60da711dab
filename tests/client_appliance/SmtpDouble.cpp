#include "SmtpDouble.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace appltest {

// Each alphabet character adds 6 bits to v, and a byte is emitted once 8 or more bits are pending;
// other characters, such as '=' padding or line breaks, are skipped. Example "QQ==": two Q (16)
// give v = 1040 with 12 bits, so (1040 >> 4) & 0xFF = 65 ('A') is emitted and 4 leftover bits are
// dropped.
std::string Base64Decode(const std::string& in) {
  static const std::string k = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  uint32_t v = 0;
  int bits = 0;
  for (char c : in) {
    const size_t p = k.find(c);
    if (p == std::string::npos) continue;
    v = v << 6 | static_cast<uint32_t>(p);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((v >> bits) & 0xFF);
    }
  }
  return out;
}

SmtpDouble::SmtpDouble(Options o) : opt_(std::move(o)) {}

// Setting stop_ before the join lets Loop leave within one 100 ms poll; the join comes before
// close so the thread is no longer polling listen_ when it is closed.
SmtpDouble::~SmtpDouble() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  if (listen_ >= 0) ::close(listen_);
}

// sa's zeroed port asks the kernel for any free port. Start returns false if socket, bind or
// listen fails; a socket already opened is then closed by the destructor.
bool SmtpDouble::Start() {
  listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (listen_ < 0 || ::bind(listen_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || ::listen(listen_, 4) != 0)
    return false;
  socklen_t len = sizeof sa;
  ::getsockname(listen_, reinterpret_cast<sockaddr*>(&sa), &len);
  port_ = ntohs(sa.sin_port);
  // The thread is started only after port_ is known, so Port() is valid once Start returns true.
  thread_ = std::thread(&SmtpDouble::Loop, this);
  return true;
}

std::vector<SmtpDouble::Mail> SmtpDouble::Sessions() const {
  std::lock_guard<std::mutex> l(lock_);
  return sessions_;
}

// The 100 ms poll bounds how long stop_ goes unnoticed. Timeouts and failed accepts just loop.
// Serve runs on this thread, so a second client waits in the backlog of 4 until the first is done.
void SmtpDouble::Loop() {
  while (!stop_.load()) {
    pollfd p{listen_, POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    const int fd = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    Serve(fd);
    ::close(fd);
  }
}

void SmtpDouble::Serve(int fd) {
  std::string buffer;
  // Bytes after a CRLF stay in buffer for the next call, so several commands arriving in one recv
  // are handled in order. Stop, 5 s of silence, EOF or an error ends the session.
  auto readLine = [&](std::string& line) {
    for (;;) {
      const size_t eol = buffer.find("\r\n");
      if (eol != std::string::npos) {
        line = buffer.substr(0, eol);
        buffer.erase(0, eol + 2);
        return true;
      }
      pollfd p{fd, POLLIN, 0};
      if (stop_.load() || ::poll(&p, 1, 5000) <= 0) return false;
      char chunk[4096];
      const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
      if (n <= 0) return false;
      buffer.append(chunk, static_cast<size_t>(n));
    }
  };
  // MSG_NOSIGNAL turns a write to a closed peer into an error instead of a SIGPIPE that would end
  // the test process.
  auto say = [&](const std::string& text) { ::send(fd, text.data(), text.size(), MSG_NOSIGNAL); };
  Mail mail;
  say("220 mail.test ESMTP\r\n");
  std::string line;
  while (readLine(line)) {
    const std::string verb = line.substr(0, std::min<size_t>(line.size(), 4));
    if (verb == "EHLO" || verb == "HELO") {
      say("250-mail.test\r\n250-AUTH LOGIN\r\n250 8BITMIME\r\n");
    } else if (line.rfind("AUTH LOGIN", 0) == 0) {
      mail.authLogin = true;
      std::string user, password;
      if (line.size() > 11) {
        user = line.substr(11);
      } else {
        say("334 VXNlcm5hbWU6\r\n");
        if (!readLine(user)) break;
      }
      say("334 UGFzc3dvcmQ6\r\n");
      if (!readLine(password)) break;
      mail.user = Base64Decode(user);
      mail.password = Base64Decode(password);
      // Only the decoded password is checked; the session goes on after either reply.
      say(mail.password == opt_.password ? "235 2.7.0 Accepted\r\n" : "535 5.7.8 Bad credentials\r\n");
    } else if (line.rfind("MAIL FROM:", 0) == 0) {
      mail.from = line.substr(10);
      say("250 OK\r\n");
    } else if (line.rfind("RCPT TO:", 0) == 0) {
      mail.rcpt = line.substr(8);
      say("250 OK\r\n");
    } else if (line == "DATA") {
      say("354 Go ahead\r\n");
      // A line holding only "." ends the data, a leading ".." loses one dot, and each line gets
      // its CRLF back. If the connection drops mid-DATA, the partial text is still recorded.
      std::string data;
      while (readLine(line) && line != ".") data += (line.rfind("..", 0) == 0 ? line.substr(1) : line) + "\r\n";
      mail.data = data;
      {
        // Recorded before the reply: the client may look as soon as it has it.
        std::lock_guard<std::mutex> l(lock_);
        // mail is not reset, so a second DATA in one session records an entry that keeps the
        // earlier fields.
        sessions_.push_back(mail);
      }
      // With refuse the message is still recorded; only the reply differs.
      say(opt_.refuse ? "554 5.7.1 Message refused\r\n" : "250 2.0.0 Queued\r\n");
    } else if (line == "QUIT") {
      say("221 Bye\r\n");
      break;
    } else {
      say("502 Unknown\r\n");
    }
  }
}

}  // namespace appltest
