#pragma once
// The serial-number lookup of the device dialog: a device given by its serial
// number (an address without a ".") is looked up at a lookup service, which
// answers with its current address.
//
// The service's host is a setting ("SerialLookupHost", empty by default):
// without one, nothing is asked and every lookup answers "". Only a serial
// that can ever match (digits, at most 32 bits) is sent, percent-encoded.
//
// Reply: text lines; the first is ignored, then every line up to the first
// empty one is read as eleven whitespace-separated fields, "%d %d %d %d %s
// %d %d %d %s %s %s". A line with all eleven whose third integer equals the
// serial supplies its first text, the address, of which at most 20 characters
// are used; the last such line wins. Reading never looks past the reply,
// copies no field into fixed storage and stops after kMaxLookupReplyBytes; an
// address that is no IPv4 address or host name is not taken.
#include <cstddef>
#include <string>
#include <string_view>

namespace vz {

constexpr size_t kMaxLookupReplyBytes = 64 * 1024;
constexpr size_t kLookupAddressChars = 20;

// A host name or address with an optional ":port" (letters, digits, '.', '-').
bool IsLookupHost(std::string_view host);
// The serial's value when it is a whole decimal number whose upper 32 bits
// are zero; -1 otherwise.
int64_t SerialValue(std::string_view serial);
// "http://HOST/ipcam/sql.asp?style=0&SN=SERIAL" with the serial
// percent-encoded; "" when the host is empty or no lookup host.
std::string SerialLookupUrl(std::string_view host, std::string_view serial);
// The address the reply gives for serial ("" when no line matches).
std::string ParseSerialLookupReply(std::string_view reply, std::string_view serial);
// Asks the service (blocking, a few seconds at most: call it on a worker).
// "" for no host, a serial that cannot match, any failure or no match.
std::string SerialLookup(const std::string& host, const std::string& serial);

}  // namespace vz
