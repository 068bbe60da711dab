// The real client program: the single-instance rule and the non-interactive
// start on a program folder of its own.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "AppProcess.h"
#include "AppShareBlock.h"
#include "ShareMem.h"
#include "TestEnv.h"
#include "class_Dbf.h"
#include "../common_util/WaitFor.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The client's shared block has one fixed name on the machine: the tests
// that start the program take turns.
class TShareBlockTurn {
 public:
  TShareBlockTurn() : fd_(::open("/tmp/vz_855852422.testlock", O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
    if (fd_ >= 0) ::flock(fd_, LOCK_EX);
  }
  ~TShareBlockTurn() {
    if (fd_ >= 0) ::close(fd_);
  }
  TShareBlockTurn(const TShareBlockTurn&) = delete;
  TShareBlockTurn& operator=(const TShareBlockTurn&) = delete;

 private:
  int fd_;
};

// A run's folders: program folder, settings store, runtime folder; the
// client started there logs in by itself as the default administrator.
class ClientRun : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* sub : {"home", "config/vzSoft/SoftWare", "runtime"}) fs::create_directories(root_ / sub);
    ::setenv("VZ_HOME", (root_ / "home").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (root_ / "runtime").c_str(), 1);
    ::setenv("LC_ALL", "C.UTF-8", 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    vztest::WriteFileBytes(root_ / "home/vzSurveillance.ini", "[SysParam]\nIsRunAutoLogin=1\nIsRunAutoPlay=0\n");
    vztest::WriteFileBytes(root_ / "config/vzSoft/SoftWare/vzSurveillance.ini",
                           "[SysParam]\nUserName=admin\nPassword=qmvtx\n");
  }

  // Every file of the program folder with the size and a hash of its bytes.
  std::map<std::string, std::string> Snapshot() const {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(root_ / "home")) {
      const std::string bytes = e.is_regular_file() ? vztest::ReadFileBytes(e.path()) : std::string("<folder>");
      files[e.path().string()] = std::to_string(bytes.size()) + ":" + std::to_string(std::hash<std::string>{}(bytes));
    }
    return files;
  }

  static std::string ShareBlockBytes() {
    TShareMem block;
    if (!block.Create(TAppShareBlock::kName, TAppShareBlock::kSize) || block.NewlyCreated()) return {};
    return std::string(static_cast<const char*>(block.Memory()), TAppShareBlock::kSize);
  }

  int LogRecords() const {
    int records = 0;
    if (!fs::is_directory(root_ / "home/vzLog")) return 0;
    for (const auto& e : fs::directory_iterator(root_ / "home/vzLog")) {
      records += static_cast<int>(fs::file_size(e.path()) / sizeof(TLogRecord));
    }
    return records;
  }

  TShareBlockTurn turn_;
  vztest::TempDir root_;
};

TEST_F(ClientRun, StartsWithoutADialogAndLogsRunAndClose) {
  TAppProcess client;
  ASSERT_TRUE(client.Start(VZ_CLIENT_EXE, {"--quit-after", "300"}));
  const std::optional<int> status = client.Wait(60s);
  ASSERT_TRUE(status.has_value()) << "the client did not end by itself";
  EXPECT_EQ(*status, 0);
  for (const char* name : {"db.dat", "GroupLst.ini", "vzSurveillance.ini", "Language/en.ini"}) {
    EXPECT_TRUE(fs::is_regular_file(root_ / "home" / name)) << name;
  }
  TDbf store((root_ / "home").string(), (root_ / "home/vzLog").string());
  TLogLst found;
  ASSERT_TRUE(store.SearchLog(found, 1, 1e9, 0));
  ASSERT_EQ(found.Count(), 2);  // newest first
  EXPECT_EQ(found.Get(0)->TextView(), "Program closed");
  EXPECT_EQ(found.Get(1)->TextView(), "Program started");
  EXPECT_EQ(found.Get(1)->UserNameView(), "admin");
  EXPECT_EQ(ShareBlockBytes(), "");  // the block went with the program
}

TEST_F(ClientRun, FirstStartWithoutStoredLoginAsksAndCreatesTheDefaultFiles) {
  fs::remove_all(root_ / "home");
  fs::remove_all(root_ / "config");
  TAppProcess client;
  ASSERT_TRUE(client.Start(VZ_CLIENT_EXE, {"--quit-after", "500"}));  // cancels the waiting dialog
  const std::optional<int> status = client.Wait(60s);
  ASSERT_TRUE(status.has_value()) << "the client did not end by itself";
  EXPECT_EQ(*status, 0);
  for (const char* name : {"db.dat", "GroupLst.ini", "vzSurveillance.ini"}) {
    EXPECT_TRUE(fs::is_regular_file(root_ / "home" / name)) << name;
  }
  EXPECT_EQ(LogRecords(), 0);  // nobody logged in: no "ProgramRun"
  EXPECT_FALSE(fs::exists(root_ / "config/vzSoft/SoftWare/vzSurveillance.ini"));
}

TEST_F(ClientRun, SecondInstanceChangesNothing) {
  TAppProcess first;
  ASSERT_TRUE(first.Start(VZ_CLIENT_EXE, {"--quit-after", "600000"}));
  ASSERT_TRUE(utiltest::WaitFor([&] { return LogRecords() >= 1 || !first.Running(); }, 60s));
  ASSERT_TRUE(first.Running());
  {
    TShareMem live;
    ASSERT_TRUE(live.Create(TAppShareBlock::kName, TAppShareBlock::kSize));
    EXPECT_EQ(std::string(static_cast<const char*>(live.Memory())).rfind("vzSurveillance", 0), 0u);
    // State a second copy would change if it got as far as its start-up:
    // the title it writes, the group file it creates, the delay it writes back.
    std::strcpy(static_cast<char*>(live.Memory()), "first copy");
  }
  fs::remove(root_ / "home/GroupLst.ini");
  vztest::WriteFileBytes(root_ / "home/vzSurveillance.ini", "[SysParam]\nIsRunAutoLogin=1\nNVRActiveDelay=0\n");
  const auto files = Snapshot();
  const std::string block = ShareBlockBytes();
  ASSERT_EQ(block.size(), TAppShareBlock::kSize);

  TAppProcess second;
  ASSERT_TRUE(second.Start(VZ_CLIENT_EXE, {"--quit-after", "0"}));
  const std::optional<int> status = second.Wait(60s);
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(*status, 0);
  EXPECT_EQ(Snapshot(), files);
  EXPECT_EQ(ShareBlockBytes(), block);

  // SIGTERM ends the first the orderly way.
  ASSERT_TRUE(first.Terminate(60s));
  EXPECT_EQ(LogRecords(), 2);
}

// A record file argument: only an existing regular file ending in ".av" is
// taken (it opens in the file player after the login); anything else ends
// the program before it touches its folder, as other bad arguments do.
TEST_F(ClientRun, RecordFileArgumentTable) {
  vztest::WriteFileBytes(root_ / "cam1.av", "");
  vztest::WriteFileBytes(root_ / "cam1.avi", "");
  fs::create_directories(root_ / "folder.av");
  struct Case {
    fs::path arg;
    int status;
  };
  const Case cases[] = {
      {root_ / "missing.av", 2},
      {root_ / "cam1.avi", 2},
      {root_ / "folder.av", 2},
      {root_ / "cam1.av", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arg.string());
    TAppProcess client;
    ASSERT_TRUE(client.Start(VZ_CLIENT_EXE, {"--quit-after", "1500", c.arg.string()}));
    const std::optional<int> status = client.Wait(60s);
    ASSERT_TRUE(status.has_value()) << "the client did not end by itself";
    EXPECT_EQ(*status, c.status);
    EXPECT_EQ(fs::exists(root_ / "home/db.dat"), c.status == 0) << "a refused argument touches nothing";
  }
}

}  // namespace
