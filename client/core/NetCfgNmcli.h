#pragma once
// The PC's network adapters through NetworkManager's command-line client.
// No shell is involved: every command is an argument list handed to a
// runner (the dialog's runs QProcess on a worker; tests record the lists).
// Values are validated before any command is built, so nothing an operator
// types becomes an option or a second command.
//
// An adapter is one wired NetworkManager connection: Description its name,
// InstanceId its UUID (what the commands name).
#include <functional>
#include <string>
#include <vector>

namespace vz {

struct TNetAdapter {
  static constexpr size_t kTextChars = 255;
  static constexpr size_t kAddressChars = 79;
  std::string Description;
  std::string InstanceId;
  bool Dhcp = false;
  std::string IP, Mask, Gateway, DNS1, DNS2;
};

struct TNmcliResult {
  bool Started = false;  // false: the program is missing or cannot run
  int ExitCode = -1;
  std::string Out;       // standard output, bounded by the runner
};
using TNmcliRunner = std::function<TNmcliResult(const std::vector<std::string>& args)>;

enum class TNetCfgAccess { Writable, NoNmcli, NotPermitted };

// "nmcli general permissions": may this user change system connections?
TNetCfgAccess ReadNetCfgAccess(const TNmcliRunner& run);

// The wired connections with their settings (DHCP ones with the values in
// use); connections whose details cannot be read are skipped.
std::vector<TNetAdapter> ReadNetAdapters(const TNmcliRunner& run);

// Splits one line of nmcli's terse output at unescaped ':' (and takes
// "\:" and "\\" as the characters).
std::vector<std::string> SplitTerse(const std::string& line);

bool IsIPv4(const std::string& text);
// Prefix length of a contiguous dotted mask (1 ... 32); -1 otherwise.
int MaskPrefix(const std::string& mask);
// "a.b.c.d/n" -> address and dotted mask; false when malformed.
bool SplitCidr(const std::string& cidr, std::string& address, std::string& mask);

// Empty when the adapter may be written; else the field at fault
// ("EdtDevIP", "EdtSubMark", "EdtGateway", "EdtDNS1", "EdtDNS2").
std::string ValidateNetAdapter(const TNetAdapter& a);

// The argument lists that write and apply one adapter (after validation).
std::vector<std::vector<std::string>> NetAdapterCommands(const TNetAdapter& a);

// Validates, then runs the commands in order; true only when every one
// started and exited with 0. `invalidField` names the field at fault when
// validation refused (nothing was run then).
bool WriteNetAdapter(const TNmcliRunner& run, const TNetAdapter& a, std::string* invalidField);

}  // namespace vz
