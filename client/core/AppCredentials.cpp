/*
 * Reads and writes the automatic-login user name and password in the per-user store. Saving takes
 * the folder flock, reloads the whole store file, changes the two values and saves with mode 0600,
 * so the file's other values survive.
 */
#include "AppCredentials.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "FileUtils.h"
#include "IniFile.h"
#include "LogWriter.h"
#include "RegStore.h"

namespace {

constexpr const char* kSection = "SysParam";

// The store's cross-process lock: an flock on the key's folder, as the
// store's own writers take it.
class TStoreFolderLock {
 public:
  // The folder is opened only to hold the lock. If it cannot be opened, fd_ stays negative, and
  // the save goes on without the lock.
  explicit TStoreFolderLock(const std::string& folder)
      : fd_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (fd_ >= 0) {
      // flock blocks until other writers release the folder; a signal interrupting the wait just
      // retries.
      while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
      }
    }
  }
  ~TStoreFolderLock() {
    // Closing the descriptor drops the lock, so the lock is held for exactly the object's scope.
    if (fd_ >= 0) ::close(fd_);
  }
  TStoreFolderLock(const TStoreFolderLock&) = delete;
  TStoreFolderLock& operator=(const TStoreFolderLock&) = delete;

 private:
  int fd_;
};

}  // namespace

std::string CredentialsKey(const std::string& instanceName) { return "SoftWare\\" + instanceName; }

TAppCredentials LoadCredentials(const std::string& instanceName) {
  const std::string key = CredentialsKey(instanceName);
  TAppCredentials c;
  c.UserName = vz::RegReadString(kSection, "UserName", "", key);
  c.Password = vz::RegReadString(kSection, "Password", "", key);
  return c;
}

bool SaveCredentials(const std::string& instanceName, const TAppCredentials& credentials) {
  const std::string path = vz::RegFilePath(CredentialsKey(instanceName));
  const std::string folder = vz::FolderOf(path);
  // The folder must exist before it can be opened for the lock.
  bool ok = vz::ForceDir(folder);
  if (ok) {
    TStoreFolderLock lock(folder);
    TIniFile store;
    // A store that exists but cannot be read is not replaced.
    ok = store.Load(path) || !vz::FileExists(path);
    if (ok) {
      const std::string section = vz::RegSectionName(kSection);
      store.WriteString(section, "UserName", credentials.UserName);
      store.WriteString(section, "Password", credentials.Password);
      ok = store.Save(path, 0600);
    }
  }
  if (!ok) vz::WriteLogF("Credentials cannot be stored in %s", path.c_str());
  return ok;
}
