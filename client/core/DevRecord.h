#pragma once
// The client's device record (one channel of a device) and group entry, and
// the checks every value from a file or a search reply passes before it
// becomes part of a record.
//
// Text fields hold UTF-8, NUL-terminated, limited in bytes and cut only at a
// character boundary. Addresses are never cut: an address that does not fit
// or that is no IPv4 address or host name is refused, so that a device's
// address, which names its record folder and its INI section, never becomes
// a path or breaks a file.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "TextCodec.h"

// One device channel. Fields from DevName to Plan are persistent (DevLst.ini);
// the rest is run-time state. Threads: see class_DevLst.h.
struct TDevRecord {
  // --- persistent ---
  char DevName[80] = {};   // display name (tree node, pane title)
  char SvrIP[40] = {};     // address used to connect: IPv4 or host name
  char DevIP[40] = {};     // the device's address; part of the key
  char UserName[20] = {};
  char Password[20] = {};  // plain text: DevLst.ini is 0600
  uint16_t DataPort = 0;   // part of the key
  uint8_t IsUsedP2P = 0;
  uint8_t DevType = 0;     // 11 for every device the client adds itself
  uint8_t Chl = 0;         // 0-based channel; part of the key
  uint8_t IsActiveAudio = 0;
  uint8_t StreamEffect = 0;
  uint8_t StreamType = 0;
  uint16_t PlayGroup = 0;  // screen 1..9, 0 = unassigned
  uint16_t PlayIndex = 0;  // pane 1..split number, 0 = none
  uint8_t RecStyle = 0;    // 0 none, 1 always, 2 by plan
  uint8_t RecStreamType = 0;
  int32_t Plan[7] = {};    // 0 = Sunday; bit h = record during hour h

  // --- run-time ---
  int32_t MergeMark = 0;       // scratch of the dialog merge (under the registry's lock)
  void* Player = nullptr;      // vzNetHandle of this channel, owned by the record
  void* Talk = nullptr;        // talk handle, freed before the player
  uint8_t Spare = 0;
  uint32_t VideoMask = 0;      // the three start values of vzNet_Play
  uint32_t AudioMask = 0;
  uint32_t ExtraMask = 0;
  uint8_t IsLan = 0;           // connect address private and P2P off
  int32_t RecStream = 0;       // vzNet_RecordStreamType
  int32_t DspStream = 0;       // vzNet_DisplayStreamType: 0 main, 1 sub
  uint8_t IsMute = 0;
  uint8_t IsAlarm = 0;
  int64_t AlarmTime = 0;       // seconds since 1970-01-01, local time
  int32_t OfflineSeconds = 0;
  uint8_t IsManualDisconn = 0; // no automatic reconnection

  uint32_t Id = 0;  // stable, unique per process, set by the registry when added
};

// One entry of the 17-entry group table (0 = unassigned, 1..9 the screens,
// 10..16 carried along for the group dialog).
struct TGroupEntry {
  bool Used = false;
  char Name[40] = {};
  int32_t SplitNum = 16;
};

namespace vz {

// Copies text into a fixed field: at most N - 1 bytes, cut at a character
// boundary, NUL-padded. True when the whole text fit.
template <size_t N>
bool SetField(char (&field)[N], std::string_view utf8) {
  const std::string_view cut = Utf8Prefix(utf8, N - 1);
  std::memset(field, 0, N);
  std::memcpy(field, cut.data(), cut.size());
  return cut.size() == utf8.size();
}
// A fixed field's text, up to its first NUL (never past the field).
template <size_t N>
std::string_view FieldText(const char (&field)[N]) {
  return std::string_view(field, ::strnlen(field, N));
}

// An IPv4 address (dotted, each part 0..255), or a host name or serial of
// letters, digits, hyphens and dots between non-empty labels that is not all
// digits and dots. Never empty, never holds '/', "..", blanks or brackets.
bool IsDeviceAddress(std::string_view s);
// Pane counts the pane grid accepts.
bool IsAcceptedSplitNum(int64_t splitNum);

constexpr int kMaxPaneIndex = 64;
constexpr int kMaxChannel = 31;
constexpr int kMaxGroup = 9;
constexpr int kGroupCount = 17;
constexpr uint8_t kOwnDevType = 11;

// The default-name rule: a name starting with "Device Name", "Channel" or
// "IPCAM" (case-sensitive) becomes "%s_%d_%d" of devIP, dataPort and chl.
bool HasDefaultNamePrefix(std::string_view name);
std::string DefaultDevName(std::string_view devIP, uint16_t dataPort, uint8_t chl);
std::string ApplyDefaultName(std::string_view name, std::string_view devIP, uint16_t dataPort, uint8_t chl);

// A device's 8-bit text field (up to its first NUL) as shown: UTF-8 when
// valid; when the text fills the whole field (no NUL in it), a last
// character the field's end cut is dropped; anything else as Latin-1.
std::string DeviceText(std::string_view field);

// "%s_%d_%d" of the record's key: its section in DevLst.ini.
std::string DevSection(const TDevRecord& r);

// Copies the persistent fields (DevName ... Plan) of from into to.
void CopyPersistent(TDevRecord& to, const TDevRecord& from);
// True when the fields a connection uses differ (SvrIP, DevIP, DataPort,
// Chl, UserName, Password, IsUsedP2P, DevType).
bool ConnectionDiffers(const TDevRecord& a, const TDevRecord& b);
bool PlacementDiffers(const TDevRecord& a, const TDevRecord& b);

}  // namespace vz
