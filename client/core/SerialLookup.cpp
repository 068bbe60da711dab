/*
 * Builds the lookup URL, fetches the reply with WebGetStream and reads it line by line for the
 * address that matches a serial. SerialValue gates both the request and the parse, so only serials
 * that fit in 32 bits are sent or compared. IsLookupHost checks the host before any URL is made.
 * MatchLine splits a line into eleven words, checks the integer words with ReadInt, compares the
 * third with the serial and returns the fifth when IsDeviceAddress accepts it. Any failure of the
 * fetch is logged and gives "".
 */
#include "SerialLookup.h"

#include <charconv>
#include <cstdint>
#include <exception>
#include <vector>

#include "DevRecord.h"
#include "LogWriter.h"
#include "WebGet.h"

namespace vz {
namespace {

constexpr int kFields = 11;
// Word 4 (the address) and words 8 to 10 are text; every other word must read as an integer or the
// line is refused.
constexpr bool kIsText[kFields] = {false, false, false, false, true, false, false, false, true, true, true};

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

// A whole "%d" field: an optional sign and digits within 32 bits (signed or
// unsigned, as a device's number may be written either way).
bool ReadInt(std::string_view word, int64_t* value) {
  // from_chars takes no leading '+', so it is dropped here: "+7" reads as 7, while "+" alone
  // leaves an empty word that from_chars refuses.
  if (!word.empty() && word.front() == '+') word.remove_prefix(1);
  int64_t v = 0;
  const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), v);
  if (ec != std::errc() || end != word.data() + word.size()) return false;
  // Both "-1" and "4294967295" pass this range, and both equal serial 4294967295 after the
  // uint32_t cast in MatchLine.
  if (v < INT32_MIN || v > static_cast<int64_t>(UINT32_MAX)) return false;
  *value = v;
  return true;
}

// The address of one reply line, "" when the line does not match.
std::string MatchLine(std::string_view line, uint32_t serial) {
  std::string_view words[kFields];
  int n = 0;
  size_t i = 0;
  while (n < kFields) {
    while (i < line.size() && IsSpace(line[i])) ++i;
    if (i >= line.size()) break;
    const size_t start = i;
    while (i < line.size() && !IsSpace(line[i])) ++i;
    words[n++] = line.substr(start, i - start);
  }
  // Words past the eleventh are never split off, so trailing text does not stop a match; fewer
  // than eleven words give "".
  if (n < kFields) return {};
  int64_t third = 0;
  for (int f = 0; f < kFields; ++f) {
    int64_t v = 0;
    if (!kIsText[f] && !ReadInt(words[f], &v)) return {};
    if (f == 2) third = v;
  }
  // The cast folds a negative third word into its unsigned value, so -2 matches serial 4294967294.
  if (static_cast<uint32_t>(third) != serial) return {};
  // Only the first kLookupAddressChars (20) characters are kept, and the address check runs on
  // that cut.
  std::string address(words[4].substr(0, kLookupAddressChars));
  return IsDeviceAddress(address) ? address : std::string();
}

}  // namespace

bool IsLookupHost(std::string_view host) {
  if (host.empty() || host.size() > 255) return false;
  const size_t colon = host.find(':');
  std::string_view name = host.substr(0, colon);
  if (colon != std::string_view::npos) {
    const std::string_view port = host.substr(colon + 1);
    int p = 0;
    const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), p);
    // The port must be all digits in 1..65535: "host:", "host:0" and "a:1:2" (the port "1:2" stops
    // at ':') are refused.
    if (port.empty() || ec != std::errc() || end != port.data() + port.size() || p < 1 || p > 65535) return false;
  }
  return IsDeviceAddress(name);
}

int64_t SerialValue(std::string_view serial) {
  // More than 20 characters is refused before parsing; from_chars into an unsigned type takes no
  // sign, so "-5" and "+5" give -1.
  if (serial.empty() || serial.size() > 20) return -1;
  uint64_t v = 0;
  const auto [end, ec] = std::from_chars(serial.data(), serial.data() + serial.size(), v);
  if (ec != std::errc() || end != serial.data() + serial.size() || v > UINT32_MAX) return -1;
  return static_cast<int64_t>(v);
}

std::string SerialLookupUrl(std::string_view host, std::string_view serial) {
  if (!IsLookupHost(host)) return {};
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  // Each byte outside the unreserved set becomes '%' and two uppercase hex digits; a space becomes
  // "%20".
  for (const char ch : serial) {
    const auto c = static_cast<unsigned char>(ch);
    const bool unreserved = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                            c == '-' || c == '.' || c == '_' || c == '~';
    if (unreserved) {
      encoded += static_cast<char>(c);
    } else {
      encoded += '%';
      encoded += kHex[c >> 4];
      encoded += kHex[c & 15];
    }
  }
  return "http://" + std::string(host) + "/ipcam/sql.asp?style=0&SN=" + encoded;
}

std::string ParseSerialLookupReply(std::string_view reply, std::string_view serial) {
  const int64_t value = SerialValue(serial);
  if (value < 0) return {};
  // Only the first kMaxLookupReplyBytes are scanned, whatever the caller passes.
  reply = reply.substr(0, kMaxLookupReplyBytes);
  std::string found;
  size_t pos = 0;
  bool first = true;
  while (pos < reply.size()) {
    size_t end = reply.find('\n', pos);
    if (end == std::string_view::npos) end = reply.size();
    std::string_view line = reply.substr(pos, end - pos);
    // When no newline remains, pos ends beyond the size and the loop stops after this line.
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // The first line is skipped even when it would match.
    if (first) {
      first = false;
      continue;
    }
    // An empty line ends the data; lines after it are ignored.
    if (line.empty()) break;
    std::string address = MatchLine(line, static_cast<uint32_t>(value));
    // Later matches overwrite earlier ones, so the last matching line wins.
    if (!address.empty()) found = std::move(address);
  }
  return found;
}

std::string SerialLookup(const std::string& host, const std::string& serial) {
  // An empty host or a serial that cannot match returns "" with no request and no log; only a host
  // refused by IsLookupHost is logged.
  if (host.empty() || SerialValue(serial) < 0) return {};
  const std::string url = SerialLookupUrl(host, serial);
  if (url.empty()) {
    WriteLog("Serial lookup: \"" + host + "\" is no host name");
    return {};
  }
  try {
    TWebGetOptions options;
    // Three seconds to connect, five in all and at most kMaxLookupReplyBytes of reply, as options
    // handed to WebGetStream.
    options.connect_timeout_ms = 3000;
    options.total_timeout_ms = 5000;
    options.max_bytes = kMaxLookupReplyBytes;
    std::string reply;
    WebGetStream(url, reply, options);
    return ParseSerialLookupReply(reply, serial);
  } catch (const std::exception& e) {
    WriteLog(std::string("Serial lookup failed: ") + e.what());
  } catch (...) {
    WriteLog("Serial lookup failed");
  }
  return {};
}

}  // namespace vz
