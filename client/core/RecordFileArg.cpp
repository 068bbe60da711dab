/*
 * Checks the program's record-file argument in three steps, each with its own message: the name
 * must end in ".av", stat must succeed, and the target must be a regular file.
 */
#include "RecordFileArg.h"

#include <sys/stat.h>

#include <cctype>

namespace vz {

namespace {
bool EndsWithAv(const std::string& name) {
  if (name.size() < 4) return false;  // ".av" alone is no file name
  const std::string tail = name.substr(name.size() - 3);
  // The character before ".av" must not be '/', so "dir/.av" (an empty base name) is refused;
  // tolower lets ".AV" and ".Av" pass.
  return tail[0] == '.' && std::tolower(static_cast<unsigned char>(tail[1])) == 'a' &&
         std::tolower(static_cast<unsigned char>(tail[2])) == 'v' && name[name.size() - 4] != '/';
}
}  // namespace

bool CheckRecordFileArg(const std::string& arg, std::string& error) {
  if (!EndsWithAv(arg)) {
    error = "not a record file (.av): " + arg;
    return false;
  }
  struct stat st {};
  // stat follows symbolic links, so a link to a record file passes and a dangling link fails here.
  if (::stat(arg.c_str(), &st) != 0) {
    error = "no such record file: " + arg;
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    error = "not a regular file: " + arg;
    return false;
  }
  return true;
}

}  // namespace vz
