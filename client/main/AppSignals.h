#pragma once
// SIGTERM and SIGINT (logout, shutdown, `kill`, Ctrl+C in a terminal) end
// the client the orderly way: the handler only writes a byte into a pipe; a
// socket notifier on the GUI thread reads it and calls onTerminate there.
// GUI thread; call once, after the application object of the toolkit exists.
#include <functional>

void QuitOnTerminateSignals(std::function<void()> onTerminate);
