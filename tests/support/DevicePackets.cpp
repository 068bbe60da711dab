/*
 * Builds the packets a device sends and reads the ones a client sends, on the raw bytes of a
 * vz::TCmdPkt, at offsets taken from vzsim::layout. Each builder starts from NewDevicePkt, which
 * zeroes the packet and sets both markers, the length and the command code, and then puts its own
 * fields at fixed offsets. Each parser checks the command code first and returns false before
 * filling `out` when the code differs. Stream units are byte vectors that UnitHead starts with a
 * marker word and a length word.
 */
#include "DevicePackets.h"

#include <cstring>

#include "SimBytes.h"
#include "SimLayout.h"

namespace vztest {

namespace {

namespace layout = vzsim::layout;
using vzsim::GetText;
using vzsim::GetU32;
using vzsim::PutU32;
using vzsim::PutU8;

// Bytes() reinterprets the whole struct, so the struct must be exactly kPktSize bytes for every
// layout offset to stay inside it.
static_assert(sizeof(vz::TCmdPkt) == layout::kPktSize);

constexpr size_t kSize = layout::kPktSize;
// Entries start at kSearchEntries and each takes kRecEntryBytes, so integer division counts only
// the whole entries that fit before the packet ends.
constexpr uint32_t kRemoteEntriesPerPkt = (kSize - layout::kSearchEntries) / layout::kRecEntryBytes;  // 17
constexpr size_t kRecordAt = layout::kPayload;

uint8_t* Bytes(vz::TCmdPkt& p) { return reinterpret_cast<uint8_t*>(&p); }
const uint8_t* Bytes(const vz::TCmdPkt& p) { return reinterpret_cast<const uint8_t*>(&p); }

// Both pass kSize as the bound, so no field access reaches past the packet.
uint32_t Get(const vz::TCmdPkt& p, size_t at) { return GetU32(Bytes(p), kSize, at); }
void Put(vz::TCmdPkt& p, size_t at, uint32_t v) { PutU32(Bytes(p), kSize, at, v); }
bool PutBytes(vz::TCmdPkt& p, size_t at, const void* from, size_t n) {
  // Testing `at > kSize` first keeps `kSize - at` from wrapping, and comparing that difference
  // with n avoids overflow in `at + n`; for example, at = kSize - 4 with n = 8 is refused.
  if (at > kSize || kSize - at < n) return false;
  std::memcpy(Bytes(p) + at, from, n);
  return true;
}

// A zeroed packet as a device sends it: both markers, the length, the code.
void NewDevicePkt(uint32_t cmd, vz::TCmdPkt& out) {
  // Zeroing first means every field a builder leaves alone reads 0; BuildLoginRefusal relies on
  // this for its Result and login id.
  std::memset(Bytes(out), 0, kSize);
  Put(out, layout::kMarker1, layout::kMarkPacket);
  Put(out, layout::kLength, layout::kPktLength);
  Put(out, layout::kMarker2, layout::kMarkPacket);
  Put(out, layout::kCmd, cmd);
}

std::vector<uint8_t> AsVector(const vz::TCmdPkt& p) { return std::vector<uint8_t>(Bytes(p), Bytes(p) + kSize); }

std::vector<uint8_t> UnitHead(uint32_t marker, uint32_t length, size_t total, uint8_t fill) {
  // A total below kHeadSize is raised to kHeadSize, so the marker word at 0 and the length word at
  // 4 always fit. `fill` covers the body and is then overwritten in the head.
  std::vector<uint8_t> out(total < layout::kHeadSize ? layout::kHeadSize : total, fill);
  PutU32(out.data(), out.size(), 0, marker);
  PutU32(out.data(), out.size(), 4, length);
  return out;
}

}  // namespace

void FillLoginExtracts(vz::TLoginReply& reply, const vz::TVideoCfg* video, const vz::TAudioCfg* audio,
                       int channels) {
  static_assert(sizeof(vz::TVideoCfg) == layout::kVideoCfgSize && sizeof(vz::TAudioCfg) == layout::kAudioCfgSize);
  static_assert(sizeof reply.VideoExtract[0] == layout::kVideoExtractSize &&
                sizeof reply.AudioExtract[0] == layout::kAudioExtractSize);
  // The count is clamped to 0 ... kLoginExtracts; for example, -3 copies nothing and 9 copies
  // kLoginExtracts channels. The arrays must hold at least that many records.
  if (channels < 0) channels = 0;
  if (channels > layout::kLoginExtracts) channels = layout::kLoginExtracts;
  for (int i = 0; i < channels; ++i) {
    // A null record array leaves that kind of extract as it already was in `reply`. Only a slice
    // of each record, starting at the ...ExtractFrom offset, is copied.
    if (video != nullptr)
      std::memcpy(reply.VideoExtract[i], reinterpret_cast<const uint8_t*>(&video[i]) + layout::kVideoExtractFrom,
                  layout::kVideoExtractSize);
    if (audio != nullptr)
      std::memcpy(reply.AudioExtract[i], reinterpret_cast<const uint8_t*>(&audio[i]) + layout::kAudioExtractFrom,
                  layout::kAudioExtractSize);
  }
}

void BuildLoginReply(const vz::TLoginReply& reply, vz::TCmdPkt& out) {
  static_assert(sizeof reply.DevInfo == layout::kInfoSize);
  NewDevicePkt(layout::kLogin, out);
  Put(out, layout::kLoginId, reply.LoginId);
  Put(out, layout::kResult, 1);
  Put(out, layout::kReplyLevel, static_cast<uint32_t>(reply.UserLevel));
  PutBytes(out, layout::kReplyDevInfo, &reply.DevInfo, layout::kInfoSize);
  // Every extract slot is written, whatever FillLoginExtracts filled, so slots it did not fill
  // carry whatever `reply` held.
  for (int i = 0; i < layout::kLoginExtracts; ++i) {
    PutBytes(out, layout::kReplyVideoExtract + layout::kVideoExtractSize * i, reply.VideoExtract[i],
             layout::kVideoExtractSize);
    PutBytes(out, layout::kReplyAudioExtract + layout::kAudioExtractSize * i, reply.AudioExtract[i],
             layout::kAudioExtractSize);
  }
}

// Only the zeroed device packet, so Result and the login id read 0.
void BuildLoginRefusal(vz::TCmdPkt& out) { NewDevicePkt(layout::kLogin, out); }

bool ParseLoginRequest(const vz::TCmdPkt& p, vz::TLoginRequest& out) {
  // Only the code is checked; the markers and the length are not. Each text is read within
  // kLoginTextField bytes.
  if (Get(p, layout::kCmd) != layout::kLogin) return false;
  const size_t field = layout::kLoginTextField;
  out.UserName = GetText(Bytes(p), kSize, layout::kLoginUser, field);
  out.Password = GetText(Bytes(p), kSize, layout::kLoginPassword, field);
  out.SvrAddr = GetText(Bytes(p), kSize, layout::kLoginAddress, field);
  out.StreamFlag = static_cast<int32_t>(Get(p, layout::kLoginStreamFlag));
  return true;
}

void BuildAlarmEvent(const vz::TAlarmEvent& ev, vz::TCmdPkt& out) {
  // The code comes from the event, so one builder serves every alarm code. Signed fields are
  // stored through a cast, so -1 is written as 0xFFFFFFFF.
  NewDevicePkt(ev.Cmd, out);
  Put(out, layout::kAlarmType, static_cast<uint32_t>(ev.Type));
  Put(out, layout::kAlarmTime, ev.Time);
  Put(out, layout::kAlarmChannel, static_cast<uint32_t>(ev.Channel));
  Put(out, layout::kAlarmFlag, static_cast<uint32_t>(ev.Flag));
}

bool BuildRecordReply(uint32_t cmd, int32_t result, const void* record, std::size_t size, vz::TCmdPkt& out) {
  // Checked before NewDevicePkt, so a refused call leaves `out` untouched. A size of exactly kSize
  // - kRecordAt fills the packet to its last byte.
  if (record == nullptr || size > kSize - kRecordAt) return false;
  NewDevicePkt(cmd, out);
  Put(out, layout::kResult, static_cast<uint32_t>(result));
  return PutBytes(out, kRecordAt, record, size);
}

void BuildSiteSurvey(const vz::TSiteSurveyEntry (&entries)[vz::pkt::kSiteSurveyEntries], vz::TCmdPkt& out) {
  // The entry array must exactly fill the space the layout gives, which also keeps the unchecked
  // PutBytes below inside the packet.
  static_assert(sizeof entries == layout::kSurveyEntries * layout::kSurveyEntrySize);
  NewDevicePkt(layout::kWifiSurvey, out);
  Put(out, layout::kResult, 1);
  PutBytes(out, kRecordAt, entries, sizeof entries);
}

bool ParsePtz(const vz::TCmdPkt& p, TPtzRequest& out) {
  if (Get(p, layout::kCmd) != layout::kPtz) return false;
  // Reset, so the fields of the form not taken keep their defaults.
  out = TPtzRequest{};
  out.Cmd = static_cast<int32_t>(Get(p, layout::kPtzCode));
  if (out.Cmd == 0) {
    const int32_t len = static_cast<int32_t>(Get(p, layout::kSerialLength));
    // The length is read as signed, so a stored 0xFFFFFFFF reads as -1 and is refused together
    // with anything above kSerialMax.
    if (len < 0 || static_cast<size_t>(len) > layout::kSerialMax) return false;
    out.Serial = true;
    out.Data.assign(reinterpret_cast<const char*>(Bytes(p) + layout::kSerialData), static_cast<size_t>(len));
    return true;
  }
  out.Addr = Bytes(p)[layout::kPtzAddress];
  out.Speed = static_cast<int32_t>(Get(p, layout::kPtzSpeed));
  out.Point = static_cast<int32_t>(Get(p, layout::kPtzPreset));
  out.Extra = static_cast<int32_t>(Get(p, layout::kPtzAxis));
  return true;
}

bool ParseFirmwareBegin(const vz::TCmdPkt& p, TFirmwareBegin& out) {
  if (Get(p, layout::kCmd) != layout::kUploadBegin) return false;
  const uint32_t type = Get(p, layout::kUploadType);
  // Any other image type is refused before `out` is written.
  if (type != 2 && type != 8) return false;
  out.ImageType = type;
  out.FileSize = Get(p, layout::kUploadSize);
  out.LocalPath = GetText(Bytes(p), kSize, layout::kUploadLocalPath, layout::kUploadPathField);
  out.RemoteName = GetText(Bytes(p), kSize, layout::kUploadRemoteName, layout::kUploadPathField);
  out.Crc = Get(p, layout::kUploadCrc);
  return true;
}

bool BuildSearchReply(uint32_t total, const std::vector<vz::TRemoteRecEntry>& entries, vz::TCmdPkt& out) {
  if (entries.size() > kRemoteEntriesPerPkt) return false;
  // Built in a local packet and copied to `out` only at the end, so a name that is too long
  // halfway through leaves `out` unchanged.
  vz::TCmdPkt p;
  NewDevicePkt(layout::kRemoteSearch, p);
  Put(p, layout::kResult, 1);
  Put(p, layout::kSearchTotal, total);
  Put(p, layout::kSearchCount, static_cast<uint32_t>(entries.size()));
  for (size_t i = 0; i < entries.size(); ++i) {
    const vz::TRemoteRecEntry& e = entries[i];
    if (e.FileName.size() > layout::kRecEntryName) return false;
    const size_t at = layout::kSearchEntries + i * layout::kRecEntryBytes;
    // The name is written without a terminator. A shorter name ends in the zeroes left by
    // NewDevicePkt, but a name of exactly kRecEntryName bytes has none.
    PutBytes(p, at, e.FileName.data(), e.FileName.size());
    Put(p, at + layout::kRecEntryStart, e.StartTime);
    Put(p, at + layout::kRecEntryEnd, e.EndTime);
    Put(p, at + layout::kRecEntrySize, e.FileSize);
  }
  out = p;
  return true;
}

std::string RemoteRequestName(const vz::TCmdPkt& p) {
  // The code is not checked, so the caller must know that the packet carries a name here.
  return GetText(Bytes(p), kSize, layout::kRemoteName, layout::kRecEntryName);
}

bool ParseRemotePlayCtrl(const vz::TCmdPkt& p, TRemotePlayCtrl& out) {
  if (Get(p, layout::kCmd) != layout::kRemoteCtrl) return false;
  out.State = Get(p, layout::kCtrlState);
  out.Speed = Get(p, layout::kCtrlSpeed);
  out.Position = Get(p, layout::kCtrlPosition);
  return true;
}

std::vector<uint8_t> BuildSearchReply(const vz::TDevInfo& info, const vz::TNetCfg& net) {
  static_assert(sizeof info == layout::kInfoSize && sizeof net == layout::kNetSize);
  // Marker2 stays 0: devices answer with the request's own head.
  std::vector<uint8_t> p(kSize, 0);
  PutU32(p.data(), kSize, layout::kMarker1, layout::kMarkPacket);
  PutU32(p.data(), kSize, layout::kLength, layout::kPktLength);
  PutU32(p.data(), kSize, layout::kCmd, layout::kSearch);
  // The structs are copied as raw memory, with net directly after info; the static_assert above
  // holds both sizes to the layout.
  std::memcpy(p.data() + layout::kSearchInfo, &info, layout::kInfoSize);
  std::memcpy(p.data() + layout::kSearchNet, &net, layout::kNetSize);
  return p;
}

std::vector<uint8_t> FrameUnit(uint32_t marker, uint64_t timeUs, uint8_t chl, bool key, int32_t streamType,
                               uint32_t payloadBytes, uint8_t fill) {
  // The length word announces payloadBytes + kFrameLenExtra, while the vector holds kFrameHead +
  // payloadBytes bytes.
  std::vector<uint8_t> out = UnitHead(marker, payloadBytes + layout::kFrameLenExtra,
                                      layout::kFrameHead + payloadBytes, fill);
  // UnitHead filled the frame head with `fill` as well, so the bytes after the marker and length
  // are cleared, leaving `fill` only in the payload.
  std::memset(out.data() + layout::kHeadSize, 0, layout::kFrameHead - layout::kHeadSize);
  vzsim::PutU64(out.data(), out.size(), layout::kFrameStamp, timeUs);
  PutU8(out.data(), out.size(), layout::kFrameChannel, chl);
  PutU8(out.data(), out.size(), layout::kFrameKey, key ? 1 : 0);
  PutU32(out.data(), out.size(), layout::kFrameStreamType, static_cast<uint32_t>(streamType));
  return out;
}

std::vector<uint8_t> StatusUnit(uint8_t chl, uint8_t sample) {
  std::vector<uint8_t> out = UnitHead(layout::kMarkStatus, 2, layout::kHeadSize + 2, 0);
  out[layout::kHeadSize] = chl;
  out[layout::kHeadSize + 1] = sample;
  return out;
}

std::vector<uint8_t> RawUnit(uint32_t marker, uint32_t length, uint32_t bodyBytes, uint8_t fill) {
  // The announced length is independent of bodyBytes, so tests can make heads that promise more or
  // fewer bytes than follow.
  return UnitHead(marker, length, layout::kHeadSize + bodyBytes, fill);
}

std::vector<uint8_t> AlarmUnit(uint32_t cmd, int32_t type, uint32_t time, int32_t chl, int32_t flag) {
  vz::TCmdPkt p;
  // The braces follow TAlarmEvent's member order, so reordering those members changes which field
  // each value lands in.
  BuildAlarmEvent({cmd, type, time, chl, flag}, p);
  return AsVector(p);
}

}  // namespace vztest
