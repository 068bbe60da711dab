#pragma once
// A store in a fresh folder with a clock the test sets, and readers of raw
// file bytes by offset.
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "TestEnv.h"
#include "class_Dbf.h"

namespace dbftest {

// A clock the test moves; safe to read from the writer threads.
class TestClock {
 public:
  void Set(double dateTime) { now_.store(dateTime); }
  double Now() const { return now_.load(); }
  TDbf::TClock Source() {
    return [this] { return now_.load(); };
  }

 private:
  std::atomic<double> now_{0.0};
};

struct Store {
  vztest::TempDir dir;
  TestClock clock;
  std::unique_ptr<TDbf> dbf;

  Store() { Reopen(); }
  std::string Folder() const { return dir.str() + "/"; }
  std::string LogFolder() const { return dir.str() + "/vzLog/"; }
  std::string UserFile() const { return Folder() + "db.dat"; }
  void Reopen() {
    dbf.reset();
    dbf = std::make_unique<TDbf>(Folder(), LogFolder(), clock.Source());
  }
  // Writes one entry at the given local time.
  bool WriteAt(double dateTime, uint8_t kind, const std::string& user, const std::string& text) {
    clock.Set(dateTime);
    return dbf->WriteLog(kind, user, text);
  }
};

template <typename T>
T At(const std::string& bytes, size_t offset) {
  T value{};
  if (offset + sizeof value <= bytes.size()) std::memcpy(&value, bytes.data() + offset, sizeof value);
  return value;
}

// size bytes of bytes from offset (short when the file is).
std::string Field(const std::string& bytes, size_t offset, size_t size);
// value NUL-padded to size bytes.
std::string Padded(const std::string& value, size_t size);
// The bytes of a record as the file holds it.
std::string RecordBytes(int32_t kind, double time, const std::string& user, const std::string& text);
// Unix permission bits of a file.
unsigned ModeOf(const std::string& path);
double DT(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0);

}  // namespace dbftest
