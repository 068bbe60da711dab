#include "RecordChild.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "vzSDK.h"

namespace crashtest {

namespace {

bool StartPlayer(vzNetHandle h, const char* normalDir, const char* alarmDir, int port) {
  // Two seconds of pre-alarm video, so alarm files start with cached frames.
  return vzNet_SetRecPath(h, normalDir, alarmDir, "") == 1 && vzNet_SetRecTimeLen(h, 600, 2, 600) == 1 &&
         vzNet_Connect(h, "admin", "admin", "127.0.0.1", "127.0.0.1", port, 5000) == 1 &&
         vzNet_Play(h, 1, 1, 0) == 1 && vzNet_StartNmlRec(h, 0) == 1 && vzNet_StartAlmRec(h, 0) == 1;
}

}  // namespace

int RunRecordChild(int argc, char** argv) {
  if (argc < 3) return 2;
  std::vector<vzNetHandle> players;
  for (int i = 2; i < argc; ++i) {
    vzNetHandle h = nullptr;
    if (vzNet_Init(&h, devNone, 0, 0, 0, 0) != 1 || !StartPlayer(h, argv[0], argv[1], std::atoi(argv[i]))) {
      std::fprintf(stderr, "record child: device on port %s did not start recording\n", argv[i]);
      return 1;
    }
    players.push_back(h);
  }
  static const char kReady[] = "ready\n";
  if (::write(STDOUT_FILENO, kReady, sizeof kReady - 1) != sizeof kReady - 1) return 1;
  // The parent kills this process; a parent that died first leaves it to
  // end by itself.
  std::this_thread::sleep_for(std::chrono::minutes(1));
  return 3;
}

}  // namespace crashtest
