#pragma once
// SHA-256 of a file and the sum file written beside an export, in the
// format "sha256sum -c" checks: the hex digest, two blanks, the file's name.
#include <string>

namespace vz {

// The digest as 64 lower-case hex digits; empty when the file cannot be read.
std::string FileSha256(const std::string& path);
// Writes "<path>.sha256" (through a temporary file renamed over it) and
// answers its path; empty when the file cannot be read or the sum not written.
std::string WriteSha256File(const std::string& path);

}  // namespace vz
