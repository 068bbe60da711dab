/*
 * Registers a global gtest environment that, before any test runs, creates a temporary root with
 * home, config and runtime folders. It points VZ_HOME, XDG_CONFIG_HOME and XDG_RUNTIME_DIR at them
 * and removes the root after all tests. ConfigHome reads that root, and the other two helpers
 * stand alone.
 */
#include "AppTestEnv.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <memory>

#include "TestEnv.h"

namespace apptest {
namespace {

// Null until the environment's SetUp has run; ConfigHome depends on it.
std::unique_ptr<vztest::TempDir>& Root() {
  static std::unique_ptr<vztest::TempDir> root;
  return root;
}

class AppEnvironment : public testing::Environment {
 public:
  void SetUp() override {
    Root() = std::make_unique<vztest::TempDir>();
    for (const char* sub : {"home", "config", "runtime"}) std::filesystem::create_directories(*Root() / sub);
    ::setenv("VZ_HOME", (*Root() / "home").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (*Root() / "config").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (*Root() / "runtime").c_str(), 1);
  }
  void TearDown() override { Root().reset(); }
};

// Runs at static initialisation, so the environment is registered before main starts the tests,
// and gtest takes ownership of the object.
[[maybe_unused]] testing::Environment* const kEnvironment = testing::AddGlobalTestEnvironment(new AppEnvironment);

}  // namespace

// Each byte is followed by a zero byte after the FF FE BOM, so "A\r\n" becomes FF FE 41 00 0D 00
// 0A 00.
std::string Utf16File(const std::string& ascii) {
  std::string bytes = "\xFF\xFE";
  for (char c : ascii) {
    bytes += c;
    bytes += '\0';
  }
  return bytes;
}

std::filesystem::path ConfigHome() { return *Root() / "config"; }

unsigned ModeOf(const std::filesystem::path& file) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) return 0;
  // 07777 keeps the permission bits plus setuid, setgid and sticky. A failed stat returns 0.
  return st.st_mode & 07777;
}

}  // namespace apptest
