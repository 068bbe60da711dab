#pragma once
// The recording child of the crash test: the same program started with
// --record-child. It records the given devices (normal and alarm files),
// says "ready" on its standard output and then waits to be killed.
namespace crashtest {

constexpr const char* kChildFlag = "--record-child";

// argv after the flag: NORMAL_DIR ALARM_DIR PORT...; returns the exit code
// (it only returns on a failure, or after a minute without being killed).
int RunRecordChild(int argc, char** argv);

}  // namespace crashtest
