#pragma once
// A small SMTP server on loopback for the mail tests: EHLO offering AUTH
// LOGIN, the login exchange (base64 user name and password recorded),
// MAIL, RCPT, DATA (the message recorded, dot-unstuffed) and QUIT. With
// `refuse` the end of DATA is answered 554; with `badPassword` the login
// is answered 535. One client at a time, on its own thread.
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace appltest {

class SmtpDouble {
 public:
  struct Options {
    bool refuse = false;
    std::string password = "secret";  // any other is refused with 535
  };
  explicit SmtpDouble(Options o);
  ~SmtpDouble();
  bool Start();
  int Port() const { return port_; }

  struct Mail {
    std::string user, password, from, rcpt, data;
    bool authLogin = false;  // the client chose AUTH LOGIN
  };
  // The messages received so far (recorded at the end of DATA).
  std::vector<Mail> Sessions() const;

 private:
  void Loop();
  void Serve(int fd);

  Options opt_;
  int listen_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  mutable std::mutex lock_;
  std::vector<Mail> sessions_;  // guarded by lock_
};

std::string Base64Decode(const std::string& in);

}  // namespace appltest
