/*
 * Reads and changes NetworkManager's IPv4 settings of wired connections by running nmcli through
 * the supplied runner and parsing its terse (-t) output. ReadNetCfgAccess checks the permission to
 * modify system settings, and ReadNetAdapters lists the wired connections with their addresses.
 * WriteNetAdapter checks an adapter with ValidateNetAdapter before it runs the commands of
 * NetAdapterCommands in order, modify then up. The address helpers convert between a dotted mask,
 * a prefix length and an "address/bits" pair.
 */
#include "NetCfgNmcli.h"

#include <arpa/inet.h>

#include <sstream>

namespace vz {
namespace {

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

std::string Cut(const std::string& s, size_t n) { return s.size() > n ? s.substr(0, n) : s; }

// The first of a "a | b" or "a,b" list nmcli prints.
std::vector<std::string> SplitList(const std::string& s) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : s) {
    // Spaces also split, and empty pieces are dropped, so "a, b" gives two items.
    if (c == ',' || c == '|' || c == ' ') {
      if (!cur.empty()) out.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) out.push_back(cur);
  return out;
}

}  // namespace

std::vector<std::string> SplitTerse(const std::string& line) {
  std::vector<std::string> fields(1);
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    // In terse output a backslash escapes the next character, so "a\:b:c" gives "a:b" and "c". A
    // backslash at the end is kept as it is, and "" gives one empty field.
    if (c == '\\' && i + 1 < line.size()) {
      fields.back() += line[++i];
    } else if (c == ':') {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  return fields;
}

bool IsIPv4(const std::string& text) {
  in_addr a{};
  return !text.empty() && text.size() <= 15 && inet_pton(AF_INET, text.c_str(), &a) == 1;
}

int MaskPrefix(const std::string& mask) {
  in_addr a{};
  if (!IsIPv4(mask) || inet_pton(AF_INET, mask.c_str(), &a) != 1) return -1;
  const uint32_t m = ntohl(a.s_addr);
  if (m == 0) return -1;
  const uint32_t inverted = ~m;
  if ((inverted & (inverted + 1)) != 0) return -1;  // ones must be contiguous from the top
  int prefix = 0;
  for (uint32_t v = m; v != 0; v <<= 1) ++prefix;
  return prefix;
}

bool SplitCidr(const std::string& cidr, std::string& address, std::string& mask) {
  const size_t slash = cidr.find('/');
  if (slash == std::string::npos) return false;
  address = cidr.substr(0, slash);
  const std::string bits = cidr.substr(slash + 1);
  if (!IsIPv4(address) || bits.empty() || bits.size() > 2 || bits.find_first_not_of("0123456789") != std::string::npos)
    return false;
  const int n = std::stoi(bits);
  if (n < 1 || n > 32) return false;
  // A shift by 32 is undefined for a 32-bit value, hence the separate case. A prefix of 24 gives
  // 0xFFFFFF00, written as 255.255.255.0.
  const uint32_t m = n == 32 ? 0xFFFFFFFFu : ~(0xFFFFFFFFu >> n);
  in_addr a{};
  a.s_addr = htonl(m);
  char text[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &a, text, sizeof text);
  mask = text;
  return true;
}

TNetCfgAccess ReadNetCfgAccess(const TNmcliRunner& run) {
  const TNmcliResult r = run({"-t", "-f", "PERMISSION,VALUE", "general", "permissions"});
  if (!r.Started) return TNetCfgAccess::NoNmcli;
  // A failing nmcli counts as not permitted; below, so does any answer but "yes", and so does a
  // missing permission line.
  if (r.ExitCode != 0) return TNetCfgAccess::NotPermitted;
  for (const std::string& line : Lines(r.Out)) {
    const auto f = SplitTerse(line);
    if (f.size() == 2 && f[0] == "org.freedesktop.NetworkManager.settings.modify.system")
      return f[1] == "yes" ? TNetCfgAccess::Writable : TNetCfgAccess::NotPermitted;
  }
  return TNetCfgAccess::NotPermitted;
}

std::vector<TNetAdapter> ReadNetAdapters(const TNmcliRunner& run) {
  std::vector<TNetAdapter> adapters;
  const TNmcliResult list = run({"-t", "-f", "NAME,UUID,TYPE", "connection", "show"});
  if (!list.Started || list.ExitCode != 0) return adapters;
  for (const std::string& line : Lines(list.Out)) {
    const auto f = SplitTerse(line);
    // Only wired (802-3-ethernet) connections with a UUID are kept, and lines with another field
    // count are skipped. A connection whose details cannot be read is left out.
    if (f.size() != 3 || f[2] != "802-3-ethernet" || f[1].empty()) continue;
    TNetAdapter a;
    a.Description = Cut(f[0], TNetAdapter::kTextChars);
    a.InstanceId = Cut(f[1], TNetAdapter::kTextChars);
    const TNmcliResult d = run({"-t", "-f", "ipv4.method,ipv4.addresses,ipv4.gateway,ipv4.dns,IP4.ADDRESS,IP4.GATEWAY,IP4.DNS",
                                "connection", "show", "uuid", a.InstanceId});
    if (!d.Started || d.ExitCode != 0) continue;
    std::string method, addresses, gateway, dns, liveAddress, liveGateway;
    std::vector<std::string> liveDns;
    // Upper-case IP4 keys carry the live values, numbered as in IP4.ADDRESS[1]. Only the first
    // live address is kept, and every live DNS entry is collected.
    for (const std::string& dl : Lines(d.Out)) {
      const auto kv = SplitTerse(dl);
      if (kv.size() < 2) continue;
      const std::string& key = kv[0];
      const std::string& value = kv[1];
      if (key == "ipv4.method") method = value;
      else if (key == "ipv4.addresses") addresses = value;
      else if (key == "ipv4.gateway") gateway = value;
      else if (key == "ipv4.dns") dns = value;
      else if (key.rfind("IP4.ADDRESS", 0) == 0 && liveAddress.empty()) liveAddress = value;
      else if (key == "IP4.GATEWAY") liveGateway = value;
      else if (key.rfind("IP4.DNS", 0) == 0) liveDns.push_back(value);
    }
    a.Dhcp = method == "auto";
    std::vector<std::string> dnsList = SplitList(dns);
    std::string cidr;
    // With DHCP the live values are shown; a manual connection shows its first configured address
    // and its configured DNS list.
    if (a.Dhcp) {
      cidr = liveAddress;
      gateway = liveGateway;
      dnsList = liveDns;
    } else {
      const auto list2 = SplitList(addresses);
      if (!list2.empty()) cidr = list2[0];
    }
    std::string ip, mask;
    // An address that does not parse as address/bits leaves IP and Mask unchanged.
    if (SplitCidr(cidr, ip, mask)) {
      a.IP = ip;
      a.Mask = mask;
    }
    // Any value that is not an IPv4 address, including an empty one, leaves the gateway empty.
    // Only the first two DNS servers are taken.
    a.Gateway = IsIPv4(gateway) ? gateway : "";
    if (!dnsList.empty() && IsIPv4(dnsList[0])) a.DNS1 = dnsList[0];
    if (dnsList.size() > 1 && IsIPv4(dnsList[1])) a.DNS2 = dnsList[1];
    adapters.push_back(std::move(a));
  }
  return adapters;
}

std::string ValidateNetAdapter(const TNetAdapter& a) {
  // The UUID names the connection on the command line: it must look like one.
  if (a.InstanceId.empty() || a.InstanceId.size() > 64 ||
      a.InstanceId.find_first_not_of("0123456789abcdefABCDEF-") != std::string::npos)
    return "cbNetAdapter";
  // The returned names are the dialog's edit fields. With DHCP, only the UUID is checked.
  if (a.Dhcp) return {};
  if (!IsIPv4(a.IP)) return "EdtDevIP";
  if (MaskPrefix(a.Mask) < 1) return "EdtSubMark";
  if (!a.Gateway.empty() && !IsIPv4(a.Gateway)) return "EdtGateway";
  if (!a.DNS1.empty() && !IsIPv4(a.DNS1)) return "EdtDNS1";
  if (!a.DNS2.empty() && !IsIPv4(a.DNS2)) return "EdtDNS2";
  return {};
}

std::vector<std::vector<std::string>> NetAdapterCommands(const TNetAdapter& a) {
  std::vector<std::string> modify = {"connection", "modify", "uuid", a.InstanceId};
  if (a.Dhcp) {
    // Empty values clear the static addresses, gateway and DNS, so they are not kept beside DHCP.
    for (const char* s : {"ipv4.method", "auto", "ipv4.addresses", "", "ipv4.gateway", "", "ipv4.dns", ""})
      modify.emplace_back(s);
  } else {
    std::string dns = a.DNS1;
    if (!a.DNS2.empty()) dns += (dns.empty() ? "" : ",") + a.DNS2;
    modify.insert(modify.end(), {"ipv4.method", "manual", "ipv4.addresses",
                                 a.IP + "/" + std::to_string(MaskPrefix(a.Mask)), "ipv4.gateway", a.Gateway,
                                 "ipv4.dns", dns});
  }
  // modify changes the stored profile; "connection up" then activates it so the change takes
  // effect.
  return {modify, {"connection", "up", "uuid", a.InstanceId}};
}

bool WriteNetAdapter(const TNmcliRunner& run, const TNetAdapter& a, std::string* invalidField) {
  const std::string bad = ValidateNetAdapter(a);
  // invalidField is set on every call, to "" when the adapter is valid.
  if (invalidField) *invalidField = bad;
  if (!bad.empty()) return false;
  for (const auto& args : NetAdapterCommands(a)) {
    const TNmcliResult r = run(args);
    // Stops at the first failing command. A modify that succeeded stays applied if the up then
    // fails.
    if (!r.Started || r.ExitCode != 0) return false;
  }
  return true;
}

}  // namespace vz
