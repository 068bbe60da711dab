/*
 * Turns SIGTERM and SIGINT into a call on the GUI thread through a self-pipe: the handler writes
 * one byte, and a socket notifier on the read end drains the pipe and calls onTerminate.
 */
#include "AppSignals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <cerrno>

namespace {

int gSignalPipe[2] = {-1, -1};  // written by the handler, read on the GUI thread

void OnSignal(int) {
  // errno is saved and restored because write may change it under the code the signal interrupted.
  const int saved = errno;
  const char byte = 1;
  [[maybe_unused]] const ssize_t n = ::write(gSignalPipe[1], &byte, 1);
  errno = saved;
}

}  // namespace

void QuitOnTerminateSignals(std::function<void()> onTerminate) {
  // A second call returns at once because the pipe already exists; if pipe2 fails, no handler is
  // installed and the default signal actions stay.
  if (gSignalPipe[0] >= 0 || ::pipe2(gSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  auto* notifier = new QSocketNotifier(gSignalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
  QObject::connect(notifier, &QSocketNotifier::activated, notifier, [onTerminate = std::move(onTerminate)] {
    char bytes[16];
    // The read end is non-blocking, so this drains every pending byte and stops; several signals
    // that arrive before the notifier runs give a single onTerminate call.
    while (::read(gSignalPipe[0], bytes, sizeof bytes) > 0) {
    }
    onTerminate();
  });
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &action, nullptr);
  ::sigaction(SIGINT, &action, nullptr);
}
