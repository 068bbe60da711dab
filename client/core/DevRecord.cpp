/*
 * Validates and converts the values that go into a device record: device addresses, pane counts,
 * default names and device text fields. It also copies a record's persistent part and compares two
 * records' connection and placement fields. DeviceText turns raw 8-bit device bytes into UTF-8,
 * and the compare functions read text fields only up to their NUL. DevSection and DefaultDevName
 * share one "address_port_channel" form, so a record's INI section and its default name match.
 */
#include "DevRecord.h"

#include <algorithm>
#include <cstdio>

#include "NetUtils.h"

namespace vz {

bool IsDeviceAddress(std::string_view s) {
  if (s.empty()) return false;
  bool onlyDigitsAndDots = true;
  size_t label = 0;  // length of the current label
  for (const char c : s) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    const bool digit = c >= '0' && c <= '9';
    // Each dot closes a label, which must be non-empty. "cam-1.local" passes, while ".a", "a..b"
    // and "a." fail.
    if (c == '.') {
      if (label == 0) return false;  // leading dot or ".."
      label = 0;
      continue;
    }
    if (!letter && !digit && c != '-') return false;
    if (!digit) onlyDigitsAndDots = false;
    ++label;
  }
  if (label == 0) return false;  // trailing dot
  // Digits and dots are an address or nothing: "1.2.3.256" is no host name.
  return onlyDigitsAndDots ? IsIP(s) : true;
}

bool IsAcceptedSplitNum(int64_t splitNum) {
  // These are the only split numbers accepted. Any other count, including 0 or 3, is refused.
  static constexpr int64_t kAccepted[] = {1, 2, 4, 6, 8, 9, 10, 13, 16, 25, 36, 49, 64};
  return std::find(std::begin(kAccepted), std::end(kAccepted), splitNum) != std::end(kAccepted);
}

bool HasDefaultNamePrefix(std::string_view name) {
  return name.starts_with("Device Name") || name.starts_with("Channel") || name.starts_with("IPCAM");
}

std::string DefaultDevName(std::string_view devIP, uint16_t dataPort, uint8_t chl) {
  return std::string(devIP) + "_" + std::to_string(dataPort) + "_" + std::to_string(chl);
}

std::string ApplyDefaultName(std::string_view name, std::string_view devIP, uint16_t dataPort, uint8_t chl) {
  return HasDefaultNamePrefix(name) ? DefaultDevName(devIP, dataPort, chl) : std::string(name);
}

std::string DeviceText(std::string_view field) {
  // A field with no NUL in it is full, and only then may its last character have been cut.
  const size_t length = ::strnlen(field.data(), field.size());
  const bool filled = length == field.size();  // no terminator within the field
  field = field.substr(0, length);
  if (IsValidUtf8(field)) return std::string(field);
  // A device that filled its field may have cut the last character: drop
  // that tail only (a lead byte and fewer continuation bytes than it needs).
  for (size_t tail = 1; filled && tail <= 3 && tail < field.size(); ++tail) {
    const auto lead = static_cast<unsigned char>(field[field.size() - tail]);
    // Continuation bytes are skipped until the lead byte is found. Example: a full field ending E4
    // B8 skips B8 at tail 1 and finds E4 at tail 2. E4 needs 3 bytes, more than 2, so the two
    // bytes are dropped.
    if ((lead & 0xC0) == 0x80) continue;
    const size_t needs = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    const std::string_view head = field.substr(0, field.size() - tail);
    if (needs > tail && IsValidUtf8(head)) return std::string(head);
    break;
  }
  return Latin1ToUtf8(field);
}

std::string DevSection(const TDevRecord& r) { return DefaultDevName(FieldText(r.DevIP), r.DataPort, r.Chl); }

// Run-time fields such as Player, Talk, MergeMark and Id are left as they are in to.
void CopyPersistent(TDevRecord& to, const TDevRecord& from) {
  std::memcpy(to.DevName, from.DevName, sizeof to.DevName);
  std::memcpy(to.SvrIP, from.SvrIP, sizeof to.SvrIP);
  std::memcpy(to.DevIP, from.DevIP, sizeof to.DevIP);
  std::memcpy(to.UserName, from.UserName, sizeof to.UserName);
  std::memcpy(to.Password, from.Password, sizeof to.Password);
  to.DataPort = from.DataPort;
  to.IsUsedP2P = from.IsUsedP2P;
  to.DevType = from.DevType;
  to.Chl = from.Chl;
  to.IsActiveAudio = from.IsActiveAudio;
  to.StreamEffect = from.StreamEffect;
  to.StreamType = from.StreamType;
  to.PlayGroup = from.PlayGroup;
  to.PlayIndex = from.PlayIndex;
  to.RecStyle = from.RecStyle;
  to.RecStreamType = from.RecStreamType;
  std::copy(std::begin(from.Plan), std::end(from.Plan), std::begin(to.Plan));
}

bool ConnectionDiffers(const TDevRecord& a, const TDevRecord& b) {
  // Text fields are compared only up to their NUL, so differing bytes after it do not count.
  return FieldText(a.SvrIP) != FieldText(b.SvrIP) || FieldText(a.DevIP) != FieldText(b.DevIP) ||
         a.DataPort != b.DataPort || a.Chl != b.Chl || FieldText(a.UserName) != FieldText(b.UserName) ||
         FieldText(a.Password) != FieldText(b.Password) || a.IsUsedP2P != b.IsUsedP2P || a.DevType != b.DevType;
}

bool PlacementDiffers(const TDevRecord& a, const TDevRecord& b) {
  // Placement is the group and pane pair. Moving a device to another pane of the same group counts
  // as a change.
  return a.PlayGroup != b.PlayGroup || a.PlayIndex != b.PlayIndex;
}

}  // namespace vz
