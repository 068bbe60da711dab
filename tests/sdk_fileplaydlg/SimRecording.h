#pragma once
// A record file made the way a user makes one: a simulated D1 H.264 camera
// streamed through the SDK's player and its recorder into folder/n. The
// stream runs until enough(file) says so (checked every 20 ms) or a minute
// has passed. Shared by the window's tests and its benchmark.
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "DevSim.h"
#include "vzSDK.h"

namespace fptest {

inline std::filesystem::path RecordSimCamera(const std::filesystem::path& folder, int keyInterval,
                                             const std::function<bool(const std::filesystem::path&)>& enough,
                                             std::string* error) {
  namespace fs = std::filesystem;
  vzsim::SimOptions o;
  o.stateDir = (folder / "sim").string();
  vzsim::SimCamera camera;
  camera.codec = 2;
  camera.width = 704;
  camera.height = 576;
  camera.fps = 25;
  camera.keyInterval = keyInterval;
  o.cameras = {camera};
  vzsim::DevSim sim(o);
  if (!sim.Start()) {
    *error = "simulator: " + sim.Error();
    return {};
  }
  vzNetHandle h = nullptr;
  if (vzNet_Init(&h, devNone, 0, 0, 0, 0) != 1) {
    *error = "no player";
    return {};
  }
  // Record names must fit 63 characters: keep folder short.
  const std::string nml = (folder / "n").string();
  vzNet_SetRecPath(h, nml.c_str(), nml.c_str(), "");
  const bool started = vzNet_Connect(h, "admin", "admin", "127.0.0.1", "127.0.0.1", sim.Port(0), 5000) == 1 &&
                       vzNet_Play(h, 1, 1, 0) == 1 && vzNet_StartNmlRec(h, 0) == 1;
  fs::path file;
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (started && std::chrono::steady_clock::now() < limit) {
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder / "n", ec); it != fs::recursive_directory_iterator(); ++it) {
      if (it->path().extension() == ".av") file = it->path();
    }
    if (!file.empty() && enough(file)) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  vzNet_Stop(h);
  vzNet_DisConn(h);
  vzNet_Free(h);
  if (!started) *error = "the simulated camera was not recorded";
  return file;
}

}  // namespace fptest
