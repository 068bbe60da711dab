/*
 * Gives tests temporary folders, whole-file reads and writes, a view of this process's threads
 * through /proc/self/task, and ALSA output sent to a file. TempDir names each folder after the
 * process id and a counter, and in its destructor removes the whole tree, ignoring errors.
 */
#include "TestEnv.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <system_error>

namespace vztest {

namespace {

std::filesystem::path DefaultRoot() {
  const char* base = std::getenv("VZ_TEST_TMP");
  return base ? std::filesystem::path(base) : std::filesystem::temp_directory_path();
}

}  // namespace

std::filesystem::path ShortTempRoot() { return "/tmp"; }

TempDir::TempDir() : TempDir(DefaultRoot()) {}

TempDir::TempDir(const std::filesystem::path& root) {
  static std::atomic<unsigned> counter{0};
  for (;;) {
    // The pid keeps processes apart and the static atomic counter keeps threads and objects apart.
    // create_directories returns false when the folder already exists, so a leftover name moves on
    // to the next number.
    path_ = root / ("vzt_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    std::error_code ec;
    if (std::filesystem::create_directories(path_, ec)) break;
  }
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code overload keeps the destructor from throwing.
  std::filesystem::remove_all(path_, ec);
}

std::string ReadFileBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  // An unreadable file gives equal iterators at once, so the result is empty.
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::filesystem::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::set<int> ThreadIds() {
  std::set<int> ids;
  std::error_code ec;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ec)) {
    // Each entry under /proc/self/task is named by a thread id. An unreadable directory leaves the
    // set empty.
    ids.insert(std::atoi(task.path().filename().c_str()));
  }
  return ids;
}

int ThreadsNamed(const std::string& prefix) {
  int n = 0;
  std::error_code ec;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ec)) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    std::getline(comm, name);
    // rfind at position 0 tests for a prefix, so an empty prefix counts every thread.
    if (name.rfind(prefix, 0) == 0) ++n;
  }
  return n;
}

void SendSoundToFile(const std::filesystem::path& dir) {
  const auto rc = dir / "asoundrc";
  {
    // The inner scope closes the stream, so the file is complete before setenv points ALSA at it.
    std::ofstream o(rc);
    o << "pcm.!default {\n  type file\n  slave.pcm \"null\"\n  file \"" << (dir / "played.raw").string()
      << "\"\n  format \"raw\"\n}\n";
  }
  ::setenv("ALSA_CONFIG_PATH", ("/usr/share/alsa/alsa.conf:" + rc.string()).c_str(), 1);
}

}  // namespace vztest
