/*
 * Runs a small HTTP/1.0 server on a loopback port. Start binds the socket and starts one thread in
 * ServeLoop, which accepts connections one at a time. ServeConnection reads the request head, logs
 * it in heard_ and passes it to Answer, which picks the cfg.cgi, logo or file reply; SendReply
 * then writes the head and either the body or the file in chunks. The reply overrides, Wi-Fi list,
 * heard requests and pause settings are shared with the public setters under mutex_. Every wait
 * polls in kStepMs steps and checks stop_, so Stop can join the thread quickly.
 */
#include "SimHttp.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <utility>

namespace vzsim {
namespace {

// Longest single poll or sleep, and so about the longest delay before a wait notices stop_.
constexpr int kStepMs = 50;
// The whole request head must arrive within this time, counted from the start of the connection.
constexpr int kRequestTimeoutMs = 3000;
// Applies to each SendAll call (the head, a body or one file chunk), not to the whole reply.
constexpr int kSendTimeoutMs = 10000;

// A 16 x 16 PNG in one colour.
constexpr unsigned char kLogo[] = {
    0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52,
    0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x10, 0x08, 0x02, 0x00, 0x00, 0x00, 0x90, 0x91, 0x68,
    0x36, 0x00, 0x00, 0x00, 0x16, 0x49, 0x44, 0x41, 0x54, 0x78, 0xDA, 0x63, 0x50, 0x48, 0x38, 0x40,
    0x12, 0x62, 0x18, 0xD5, 0x30, 0xAA, 0x61, 0xF8, 0x6A, 0x00, 0x00, 0x7F, 0xB7, 0x40, 0x10, 0xCD,
    0x42, 0x9E, 0x57, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};

// Gives the reason phrase for the status line; these four cover every status the replies here set.
const char* StatusText(int status) {
  switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 404: return "Not Found";
    default: return "Error";
  }
}

bool EndsWith(const std::string& s, const char* tail) {
  const size_t n = std::strlen(tail);
  return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

}  // namespace

SimHttp::SimHttp(Authenticator auth, std::string fileRoot) : auth_(std::move(auth)), fileRoot_(std::move(fileRoot)) {
  wifi_ = {
      {"SimNet-A", "simpass01", "2", "2", "2"},
      {"Sim Net B", "simpass02", "1", "0", "1"},
  };
}

SimHttp::~SimHttp() { Stop(); }

bool SimHttp::Start(uint16_t port, std::string* error) {
  // Stopping first lets Start be called again: any earlier thread is joined and its socket closed
  // before the new bind.
  Stop();
  // Non-blocking, so neither accept4 nor recv can hang after a poll wakes up spuriously.
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    if (error) *error = std::string("web server socket: ") + std::strerror(errno);
    return false;
  }
  const int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(port);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 16) != 0) {
    if (error) *error = "web server cannot listen on 127.0.0.1:" + std::to_string(port) + " (" + std::strerror(errno) + ")";
    ::close(fd);
    return false;
  }
  // With port 0 the kernel picks the port, and getsockname reads back which one it chose.
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  port_.store(ntohs(addr.sin_port));
  // Set before the thread starts, and the thread is the only reader while it runs.
  listenFd_ = fd;
  stop_.store(false);
  thread_ = std::thread([this] { ServeLoop(); });
  return true;
}

void SimHttp::Stop() {
  // Order matters: the flag ends the loops, the join waits for them, and only then is the socket
  // closed, so the thread never polls a closed descriptor.
  stop_.store(true);
  if (thread_.joinable()) thread_.join();
  if (listenFd_ >= 0) {
    ::close(listenFd_);
    listenFd_ = -1;
  }
  port_.store(0);
}

void SimHttp::SetCfgReply(int msgId, std::string body) {
  std::lock_guard<std::mutex> lock(mutex_);
  cfgReplies_[msgId] = std::move(body);
}

void SimHttp::ClearCfgReplies() {
  std::lock_guard<std::mutex> lock(mutex_);
  cfgReplies_.clear();
}

void SimHttp::SetWiFiList(std::vector<SimWiFi> networks) {
  std::lock_guard<std::mutex> lock(mutex_);
  wifi_ = std::move(networks);
}

std::vector<SimWiFi> SimHttp::WiFiList() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return wifi_;
}

void SimHttp::SetFilePause(uint64_t afterBytes, int pauseMs) {
  std::lock_guard<std::mutex> lock(mutex_);
  pauseAfter_ = afterBytes;
  // A negative pause is clamped to 0, which turns pausing off.
  pauseMs_ = pauseMs < 0 ? 0 : pauseMs;
}

std::vector<SimHttpRequest> SimHttp::Heard() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return heard_;
}

std::string SimHttp::LogoPng() { return std::string(reinterpret_cast<const char*>(kLogo), sizeof kLogo); }

// Each network gets a section named by its index, e.g.
// "[0]\r\nSSID=SimNet-A\r\nPassword=simpass01\r\n..." with the five keys in this fixed order.
std::string SimHttp::WiFiListText(const std::vector<SimWiFi>& networks) {
  std::string text;
  for (size_t i = 0; i < networks.size(); ++i) {
    const SimWiFi& w = networks[i];
    const std::pair<const char*, const std::string*> keys[] = {
        {"SSID", &w.ssid}, {"Password", &w.password}, {"EncryptType", &w.encryptType}, {"Auth", &w.auth},
        {"Enc", &w.enc}};
    text.append("[").append(std::to_string(i)).append("]\r\n");
    for (const auto& [key, value] : keys) text.append(key).append("=").append(*value).append("\r\n");
  }
  return text;
}

void SimHttp::ServeLoop() {
  while (!stop_.load()) {
    pollfd p{listenFd_, POLLIN, 0};
    // Time-outs and poll errors simply loop back, so stop_ is checked at least every kStepMs.
    if (::poll(&p, 1, kStepMs) <= 0) continue;
    const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) continue;
    // Served inline, so a slow client holds up every later connection waiting in the listen
    // backlog.
    ServeConnection(fd);
    ::close(fd);
  }
}

void SimHttp::ServeConnection(int fd) {
  std::string head;
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kRequestTimeoutMs);
  // Bytes after the blank line, such as a request body, are ignored. The size check comes before
  // each recv, so the head can grow past kMaxHeadBytes by up to one buffer.
  while (head.find("\r\n\r\n") == std::string::npos) {
    // On stop, time-out, oversize or peer close the connection is dropped without any reply.
    if (stop_.load() || std::chrono::steady_clock::now() > until || head.size() > kMaxHeadBytes) return;
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, kStepMs) <= 0) continue;
    char buf[2048];
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n == 0) return;
    if (n < 0) {
      if (errno == EAGAIN || errno == EINTR) continue;
      return;
    }
    head.append(buf, static_cast<size_t>(n));
  }
  SimHttpRequest request;
  Reply reply;
  // A head that fails to parse gets 400 and is not added to heard_.
  if (!request.Parse(head)) {
    reply.status = 400;
    reply.body = "bad request";
  } else {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Dropping the oldest keeps heard_ at no more than kHeardLimit entries, oldest first.
      if (heard_.size() >= kHeardLimit) heard_.erase(heard_.begin());
      heard_.push_back(request);
    }
    reply = Answer(request);
  }
  SendReply(fd, reply);
}

SimHttp::Reply SimHttp::Answer(const SimHttpRequest& request) {
  if (request.path == "/cfg.cgi") return AnswerCfg(request);
  if (request.path == "/logo.png") {
    Reply r;
    r.contentType = "image/png";
    r.body = LogoPng();
    return r;
  }
  return AnswerFile(request.path);
}

SimHttp::Reply SimHttp::AnswerCfg(const SimHttpRequest& request) {
  Reply r;
  // Credentials are checked before MsgID, so a bad login gets 401 even when MsgID is missing.
  if (!auth_ || auth_(request.Query("User"), request.Query("Psd")) <= 0) {
    r.status = 401;
    r.body = "wrong user or password";
    return r;
  }
  const std::string idText = request.Query("MsgID");
  char* end = nullptr;
  // The text must be consumed entirely: "" and "70x" both give 400.
  const long id = std::strtol(idText.c_str(), &end, 10);
  if (idText.empty() || *end != '\0') {
    r.status = 400;
    r.body = "no MsgID";
    return r;
  }
  // Held to the end, so the edit of wifi_ and the lookup in cfgReplies_ are consistent with each
  // other.
  std::lock_guard<std::mutex> lock(mutex_);
  const auto fixed = cfgReplies_.find(static_cast<int>(id));
  // The list changes even when a fixed reply exists; that fixed body then replaces "OK"/"ERROR"
  // below.
  if (id == 71) {
    // Forgetting changes the list even when a test fixed the reply text.
    const std::string ssid = request.Query("SSID");
    bool found = false;
    for (auto it = wifi_.begin(); it != wifi_.end(); ++it) {
      if (it->ssid == ssid) {
        wifi_.erase(it);
        found = true;
        break;
      }
    }
    r.body = found ? "OK" : "ERROR";
  } else if (id == 68 || id == 69) {
    r.body = "OK";
  } else if (id == 70) {
    r.body = WiFiListText(wifi_);
  } else if (fixed == cfgReplies_.end()) {
    r.status = 400;
    r.body = "unknown MsgID";
    return r;
  }
  // A fixed reply always wins over the built-in text and forces status 200.
  if (fixed != cfgReplies_.end()) {
    r.status = 200;
    r.body = fixed->second;
  }
  return r;
}

SimHttp::Reply SimHttp::AnswerFile(const std::string& path) const {
  Reply r;
  // Refuses e.g. "/" (too short), "/a/../b" and "/a/.." (climbing), and any path when no root is
  // set.
  const bool unsafe = path.size() < 2 || path.find("/../") != std::string::npos || EndsWith(path, "/..") ||
                      path.find('\0') != std::string::npos || fileRoot_.empty();
  std::string file = fileRoot_;
  if (!file.empty() && file.back() == '/') file.pop_back();
  // Example: root "/tmp/rec/" and path "/x/1.av" give "/tmp/rec/x/1.av".
  file += path;
  std::error_code ec;
  // Errors count as missing, and directories also get 404.
  if (unsafe || !std::filesystem::is_regular_file(file, ec)) {
    r.status = 404;
    r.body = "no such file";
    return r;
  }
  r.contentType = "application/octet-stream";
  r.file = file;
  return r;
}

bool SimHttp::SendAll(int fd, const char* data, size_t size) const {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kSendTimeoutMs);
  while (size > 0) {
    if (stop_.load() || std::chrono::steady_clock::now() > until) return false;
    pollfd p{fd, POLLOUT, 0};
    if (::poll(&p, 1, kStepMs) <= 0) continue;
    // MSG_NOSIGNAL makes a closed peer an error return rather than SIGPIPE; partial sends move
    // data forward.
    const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EAGAIN || errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

void SimHttp::SendReply(int fd, const Reply& reply) const {
  std::ifstream in;
  uint64_t length = reply.body.size();
  if (!reply.file.empty()) {
    std::error_code ec;
    // If the file vanished since AnswerFile, ec is set and the in-memory 404 is sent instead; that
    // reply has no file, so the recursion stops after one level.
    length = std::filesystem::file_size(reply.file, ec);
    in.open(reply.file, std::ios::binary);
    if (ec || !in) {
      SendReply(fd, Reply{404, "text/plain", "no such file", {}});
      return;
    }
  }
  const std::string head = "HTTP/1.0 " + std::to_string(reply.status) + " " + StatusText(reply.status) +
                           "\r\nContent-Type: " + reply.contentType + "\r\nContent-Length: " +
                           std::to_string(length) + "\r\nConnection: close\r\n\r\n";
  if (!SendAll(fd, head.data(), head.size())) return;
  if (reply.file.empty()) {
    SendAll(fd, reply.body.data(), reply.body.size());
    return;
  }
  // Copied once, so a change made during a download applies only to the next one.
  uint64_t pauseAfter = 0;
  int pauseMs = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    pauseAfter = pauseAfter_;
    pauseMs = pauseMs_;
  }
  std::vector<char> chunk(16 * 1024);
  uint64_t sent = 0;
  while (in) {
    // Until the pause point the read is cut short so that sent lands exactly on it. Example:
    // pauseAfter 20000 gives reads of 16384 and then 3616, and the pause comes at 20000.
    const uint64_t room = pauseMs > 0 && sent < pauseAfter ? pauseAfter - sent : chunk.size();
    in.read(chunk.data(), static_cast<std::streamsize>(std::min<uint64_t>(chunk.size(), room)));
    const auto got = static_cast<size_t>(in.gcount());
    // A zero read at end of file ends the reply, and a failed send abandons it.
    if (got == 0 || !SendAll(fd, chunk.data(), got)) return;
    sent += got;
    if (pauseMs > 0 && sent == pauseAfter) {
      const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(pauseMs);
      // Sleeps in steps so that Stop cuts the pause short.
      while (!stop_.load() && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(kStepMs));
      }
      if (stop_.load()) return;
    }
  }
}

}  // namespace vzsim
