#pragma once
// The device's side of the exchanges, for tests that feed the client's
// parsers what a device would send and read what the client sent as a device
// would. The shipped library only builds requests and reads replies, so the
// device's side lives here. Every field is written and read at the device's
// own offsets (the simulator's SimLayout.h), never with the library's packet
// code, so a misreading shared by the library's builders and parsers cannot
// pass unnoticed. Packets are whole 1460-byte command packets with both
// markers and the length set, as a device sends them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "vz_protocol.h"
#include "vz_remoterec.h"

namespace vztest {

// ---- login and events --------------------------------------------------------

// Copies each channel's picture and sound extracts (at most four channels)
// from the channels' video and audio records into the reply.
void FillLoginExtracts(vz::TLoginReply& reply, const vz::TVideoCfg* video, const vz::TAudioCfg* audio,
                       int channels);
// Result 1 with the reply's login id.
void BuildLoginReply(const vz::TLoginReply& reply, vz::TCmdPkt& out);
// Result 0 and login id 0.
void BuildLoginRefusal(vz::TCmdPkt& out);
// False unless the packet is a login request.
bool ParseLoginRequest(const vz::TCmdPkt& p, vz::TLoginRequest& out);
// Code 14 or 15 with the event's type, time, channel and flag.
void BuildAlarmEvent(const vz::TAlarmEvent& ev, vz::TCmdPkt& out);

// ---- records and requests ------------------------------------------------------

// A reply carrying `size` bytes of record at +24. False for a null record or
// one longer than the packet holds.
bool BuildRecordReply(uint32_t cmd, int32_t result, const void* record, std::size_t size, vz::TCmdPkt& out);
// The site survey reply: Result 1 and 30 entries of 40 bytes from +24.
void BuildSiteSurvey(const vz::TSiteSurveyEntry (&entries)[vz::pkt::kSiteSurveyEntries], vz::TCmdPkt& out);

struct TPtzRequest {
  bool Serial = false;  // the serial pass-through form (code 0)
  int32_t Cmd = 0;
  uint8_t Addr = 0;
  int32_t Speed = 0;
  int32_t Point = 0;
  int32_t Extra = 0;
  std::string Data;  // serial bytes, at most 100
};
// False unless code 13 and, in the serial form, a length of 0 ... 100.
bool ParsePtz(const vz::TCmdPkt& p, TPtzRequest& out);

struct TFirmwareBegin {
  uint32_t ImageType = 0;
  uint32_t FileSize = 0;
  std::string LocalPath;
  std::string RemoteName;
  uint32_t Crc = 0;
};
// False unless code 7 with image type 2 or 8.
bool ParseFirmwareBegin(const vz::TCmdPkt& p, TFirmwareBegin& out);

// ---- remote recordings -----------------------------------------------------------

// A remote search reply of code 5, Result 1. False when more than 17 entries
// are given or a name does not fit its 64 bytes.
bool BuildSearchReply(uint32_t total, const std::vector<vz::TRemoteRecEntry>& entries, vz::TCmdPkt& out);
// The name a code 3 or 6 request carries (up to 64 bytes).
std::string RemoteRequestName(const vz::TCmdPkt& p);
struct TRemotePlayCtrl {
  uint32_t State = 0, Speed = 0, Position = 0;
};
// False unless code 12.
bool ParseRemotePlayCtrl(const vz::TCmdPkt& p, TRemotePlayCtrl& out);

// ---- LAN search --------------------------------------------------------------------

// A device's search reply: code 26 with `info` at +24 and `net` right after.
std::vector<uint8_t> BuildSearchReply(const vz::TDevInfo& info, const vz::TNetCfg& net);

// ---- stream units --------------------------------------------------------------------

// A video or audio unit: the 24-byte frame head, then `payloadBytes` of `fill`.
std::vector<uint8_t> FrameUnit(uint32_t marker, uint64_t timeUs, uint8_t chl, bool key, int32_t streamType,
                               uint32_t payloadBytes, uint8_t fill);
// A status unit: channel and sample.
std::vector<uint8_t> StatusUnit(uint8_t chl, uint8_t sample);
// Any 8-byte head announcing `length`, followed by `bodyBytes` of `fill`.
std::vector<uint8_t> RawUnit(uint32_t marker, uint32_t length, uint32_t bodyBytes, uint8_t fill);
// BuildAlarmEvent as the bytes a stream connection carries.
std::vector<uint8_t> AlarmUnit(uint32_t cmd, int32_t type, uint32_t time, int32_t chl, int32_t flag);

}  // namespace vztest
