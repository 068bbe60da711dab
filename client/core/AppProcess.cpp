/*
 * Spawns a child with posix_spawn and keeps its process id until waitpid collects it. Waiting for
 * the end polls a pidfd, or sleeps in 10 ms steps when there is none. RunRebootCommand uses this
 * to run the reboot command with a deadline.
 */
#include "AppProcess.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>

extern char** environ;

namespace {

// A descriptor that becomes readable when the process ends; -1 when the
// kernel has none (the wait then polls).
int OpenPidFd(pid_t pid) {
#ifdef SYS_pidfd_open
  return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
  (void)pid;
  return -1;
#endif
}

}  // namespace

TAppProcess::~TAppProcess() {
  // Only a non-blocking collect runs here: a child that still runs is left running when the object
  // goes.
  if (pid_ > 0) Collect(WNOHANG);
}

bool TAppProcess::Start(const std::string& file, const std::vector<std::string>& arguments,
                        const std::string& folder) {
  if (file.empty() || Running()) return false;
  posix_spawn_file_actions_t actions;
  if (::posix_spawn_file_actions_init(&actions) != 0) return false;
  // The change of folder happens in the child only; failing to record it cancels the start.
  bool ok = folder.empty() || ::posix_spawn_file_actions_addchdir_np(&actions, folder.c_str()) == 0;
  std::vector<char*> argv;
  // The argv pointers stay valid because file and arguments outlive the spawn call; the list ends
  // with the null that the call needs.
  argv.push_back(const_cast<char*>(file.c_str()));
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (ok) {
    // A bare name such as "systemctl" is looked up along PATH; a path is used as given.
    const bool search = file.find('/') == std::string::npos;
    const int rc = search ? ::posix_spawnp(&pid, file.c_str(), &actions, nullptr, argv.data(), environ)
                          : ::posix_spawn(&pid, file.c_str(), &actions, nullptr, argv.data(), environ);
    ok = rc == 0;
  }
  ::posix_spawn_file_actions_destroy(&actions);
  if (!ok) return false;
  pid_ = pid;
  status_.reset();
  return true;
}

bool TAppProcess::Collect(int options) {
  int status = 0;
  pid_t r;
  do {
    r = ::waitpid(pid_, &status, options);
  } while (r < 0 && errno == EINTR);
  // With WNOHANG, 0 means the child still runs, and pid_ stays set.
  if (r == 0) return false;  // still running
  if (r == pid_) {
    // Example: exit(3) gives 3; a child killed by SIGTERM (15) gives 143.
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  } else {
    // Any other result, such as an error because the child was already reaped, stores -1 and
    // forgets the id.
    status_ = -1;  // collected elsewhere: nothing left to wait for
  }
  pid_ = -1;
  return true;
}

bool TAppProcess::Running() { return pid_ > 0 && !Collect(WNOHANG); }

std::optional<int> TAppProcess::Wait(std::chrono::milliseconds timeout) {
  if (pid_ <= 0) return status_;
  if (Collect(WNOHANG)) return status_;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // The child is not reaped yet, so its id cannot be reused and the pidfd refers to our child.
  const int fd = OpenPidFd(pid_);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    if (fd >= 0) {
      pollfd p{fd, POLLIN, 0};
      // poll returns on the child's end, at the deadline or on a signal. Each of these is followed
      // by a collect, and the time left is recomputed.
      const int r = ::poll(&p, 1, static_cast<int>(left.count()));
      if (r < 0 && errno != EINTR) break;
    } else {
      std::this_thread::sleep_for(std::min(left, std::chrono::milliseconds(10)));
    }
    if (Collect(WNOHANG)) break;
  }
  if (fd >= 0) ::close(fd);
  // pid_ still set means the deadline passed before the child ended.
  if (pid_ > 0) return std::nullopt;
  return status_;
}

bool TAppProcess::Terminate(std::chrono::milliseconds timeout) {
  if (!Running()) return true;
  ::kill(pid_, SIGTERM);  // still ours: not collected yet
  return Wait(timeout).has_value();
}

bool RunRebootCommand(std::chrono::milliseconds timeout) {
  TAppProcess command;
  if (!command.Start("systemctl", {"reboot"})) return false;
  const std::optional<int> status = command.Wait(timeout);
  // A command that did not answer in time gets SIGTERM and one more second, and counts as a
  // failure.
  if (!status) command.Terminate(std::chrono::seconds(1));
  return status && *status == 0;
}
