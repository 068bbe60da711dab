#pragma once
// The stored login of automatic login: per-user store (vz::Reg*), key
// "SoftWare\<instance name>", section "SysParam", values "UserName" and
// "Password" as plain text. The store's file holds a password, so it is
// written with mode 0600 (through a temporary file renamed over it), under
// the same folder lock as every other writer of the store.
#include <string>

struct TAppCredentials {
  std::string UserName;
  std::string Password;
};

// "SoftWare\" + instance name.
std::string CredentialsKey(const std::string& instanceName);
// Empty texts when nothing is stored.
TAppCredentials LoadCredentials(const std::string& instanceName);
// False with a log line when the store cannot be written.
bool SaveCredentials(const std::string& instanceName, const TAppCredentials& credentials);
