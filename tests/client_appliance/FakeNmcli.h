#pragma once
// A stand-in for NetworkManager's nmcli: it appends every call's arguments
// (one a line, "--" after each call) to $FAKE_NMCLI_LOG and answers in
// terse form. $FAKE_NMCLI_PERM replaces the "yes" of the modify permission;
// $FAKE_NMCLI_UP_FAIL makes "connection up" fail.
#include <sys/stat.h>

#include <fstream>
#include <string>

namespace appltest {

// Terse answers of a PC with one static and one DHCP wired connection.
inline constexpr char kFakeNmcli[] = R"(#!/bin/sh
for a in "$@"; do printf '%s\n' "$a" >> "$FAKE_NMCLI_LOG"; done
echo "--" >> "$FAKE_NMCLI_LOG"
case "$*" in
  *"general permissions"*) echo "org.freedesktop.NetworkManager.settings.modify.system:${FAKE_NMCLI_PERM:-yes}";;
  *"NAME,UUID,TYPE connection show") printf '%s\n' "Wired office:5f0c1c2e-0b1a-4c0e-9d52-0a3f5b7c9e11:802-3-ethernet" "Home Wi-Fi:aaaa:802-11-wireless" "Lab\:2:6a7b8c9d-0000-4000-8000-000000000002:802-3-ethernet";;
  *"uuid 5f0c1c2e"*"show"*|*"show uuid 5f0c1c2e"*) printf '%s\n' "ipv4.method:manual" "ipv4.addresses:192.168.1.20/24" "ipv4.gateway:192.168.1.1" "ipv4.dns:192.168.1.1,8.8.8.8" "IP4.ADDRESS[1]:192.168.1.20/24";;
  *"show uuid 6a7b8c9d"*) printf '%s\n' "ipv4.method:auto" "ipv4.addresses:" "ipv4.gateway:--" "ipv4.dns:" "IP4.ADDRESS[1]:10.1.2.3/16" "IP4.GATEWAY:10.1.0.1" "IP4.DNS[1]:10.1.0.2";;
  *"connection up"*) [ -n "$FAKE_NMCLI_UP_FAIL" ] && { echo "Error: activation failed" >&2; exit 4; };;
esac
exit 0
)";

// Writes the stand-in as <dir>/nmcli, executable.
inline void WriteFakeNmcli(const std::string& dir) {
  const std::string script = dir + "/nmcli";
  std::ofstream(script) << kFakeNmcli;
  ::chmod(script.c_str(), 0755);
}

}  // namespace appltest
