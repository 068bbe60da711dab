/*
 * Builds and reads the fixed 1460-byte command packet and the 8-byte unit head; payload fields go
 * through copies whose offsets are checked against the packet end. A request starts as NewPkt
 * (zeroed, code set), gets its fields from PktPut*, and is stamped by StampPkt before sending. A
 * reply is judged by ReplySucceeded with the rule ReplyRuleFor picks per code, falling back to the
 * kRecords table for configuration get and set codes. That table also gives each record kind its
 * commands, size, place in TDevCfg and channel rule for BuildRecordGet, BuildRecordSet and
 * ReadRecord.
 */
#include "vz_protocol.h"

#include <cstring>

#include "vz_fields.h"

namespace vz {

namespace {

// Checks off first and then compares n with kPktSize - off, so the sum can never wrap: off 1456
// with n 4 passes, off 1457 with n 4 fails.
bool InPkt(std::size_t off, std::size_t n) { return off <= kPktSize && n <= kPktSize - off; }

template <typename T>
bool Put(TCmdPkt& p, std::size_t off, T v) {
  // A write that would cross the packet end writes nothing at all.
  if (!InPkt(off, sizeof v)) return false;
  std::memcpy(PktBytes(p) + off, &v, sizeof v);
  return true;
}

template <typename T>
T Get(const TCmdPkt& p, std::size_t off) {
  // Value-initialised, so a read outside the packet yields 0, which callers cannot tell apart from
  // a stored 0.
  T v{};
  if (InPkt(off, sizeof v)) std::memcpy(&v, PktBytes(p) + off, sizeof v);
  return v;
}

}  // namespace

// ---- packet basics -------------------------------------------------------

void ClearPkt(TCmdPkt& p) { std::memset(&p, 0, sizeof p); }

TCmdPkt NewPkt(uint32_t cmd) {
  TCmdPkt p;
  // Zeroing first means every field a builder leaves alone goes out as 0.
  ClearPkt(p);
  p.Head.Cmd = cmd;
  return p;
}

void StampPkt(TCmdPkt& p, uint32_t loginId) {
  p.Head.Marker1 = kMarkerPacket;
  p.Head.Length = kPktLength;
  // Start stream is the one code sent with Marker2 0; PktHeadValid accepts a zero Marker2 with
  // that code and with no other.
  p.Head.Marker2 = p.Head.Cmd == kCmdStartStream ? 0 : kMarkerPacket;
  p.Head.LoginId = loginId;
}

bool PktHeadValid(const TCmdPkt& p) {
  if (p.Head.Marker1 != kMarkerPacket || p.Head.Length != kPktLength) return false;
  if (p.Head.Marker2 == kMarkerPacket) return true;
  return p.Head.Marker2 == 0 && p.Head.Cmd == kCmdStartStream;
}

bool PktFromBytes(const void* data, std::size_t size, TCmdPkt& out) {
  // The size must match exactly: a short or long buffer is rejected, never partly copied.
  if (data == nullptr || size != kPktSize) return false;
  std::memcpy(&out, data, kPktSize);
  return true;
}

bool PktPutU32(TCmdPkt& p, std::size_t off, uint32_t v) { return Put(p, off, v); }
bool PktPutI32(TCmdPkt& p, std::size_t off, int32_t v) { return Put(p, off, v); }
bool PktPutU8(TCmdPkt& p, std::size_t off, uint8_t v) { return Put(p, off, v); }
uint32_t PktGetU32(const TCmdPkt& p, std::size_t off) { return Get<uint32_t>(p, off); }
int32_t PktGetI32(const TCmdPkt& p, std::size_t off) { return Get<int32_t>(p, off); }
uint8_t PktGetU8(const TCmdPkt& p, std::size_t off) { return Get<uint8_t>(p, off); }

bool PktPutBytes(TCmdPkt& p, std::size_t off, const void* src, std::size_t n) {
  // A null source is accepted only with n 0, which writes nothing and still succeeds.
  if (!InPkt(off, n) || (src == nullptr && n != 0)) return false;
  if (n != 0) std::memcpy(PktBytes(p) + off, src, n);
  return true;
}

bool PktGetBytes(const TCmdPkt& p, std::size_t off, void* dst, std::size_t n) {
  if (!InPkt(off, n) || (dst == nullptr && n != 0)) return false;
  if (n != 0) std::memcpy(dst, PktBytes(p) + off, n);
  return true;
}

bool PktPutStr(TCmdPkt& p, std::size_t off, std::size_t fieldSize, std::string_view value) {
  // Only the field's bounds are checked here; whether the value fits fieldSize is left to
  // FieldStore.
  if (!InPkt(off, fieldSize)) return false;
  return FieldStore(reinterpret_cast<char*>(PktBytes(p) + off), fieldSize, value, fieldSize);
}

std::string PktGetStr(const TCmdPkt& p, std::size_t off, std::size_t fieldSize) {
  // A field outside the packet reads as the empty string, in line with the 0 from the numeric
  // getters.
  if (!InPkt(off, fieldSize)) return {};
  return FieldText(reinterpret_cast<const char*>(PktBytes(p) + off), fieldSize);
}

// ---- stream units ----------------------------------------------------------

TUnitHead ReadUnitHead(const uint8_t (&bytes)[kUnitHeadSize]) {
  TUnitHead h;
  // Copied rather than cast, so the byte array needs no alignment for TUnitHead.
  std::memcpy(&h, bytes, sizeof h);
  return h;
}

bool ParseUnitHead(const void* data, std::size_t size, TUnitHead& out) {
  // Only the first 8 bytes are read and a longer buffer is fine, unlike PktFromBytes, which wants
  // an exact size.
  if (data == nullptr || size < kUnitHeadSize) return false;
  std::memcpy(&out, data, sizeof out);
  return true;
}

void WriteUnitHead(uint32_t marker, uint32_t length, uint8_t (&out)[kUnitHeadSize]) {
  const TUnitHead h{marker, length};
  std::memcpy(out, &h, sizeof h);
}

TUnitKind ClassifyUnit(const TUnitHead& head) {
  // Length is tested before the marker, so even a known marker with a length above 524288 is Drop.
  if (head.Length > kMaxUnitLength) return TUnitKind::Drop;
  switch (head.Marker) {
    case kMarkerPacket: return TUnitKind::Packet;
    case kMarkerVideo: return TUnitKind::Video;
    case kMarkerAudio: return TUnitKind::Audio;
    case kMarkerStatus: return TUnitKind::Status;
    case kMarkerCfgBlock: return TUnitKind::CfgBlock;
    case kMarkerFirmware: return TUnitKind::Firmware;
    // These markers still get Discard, whose body is read so the stream stays aligned; only Drop
    // leaves a body unread.
    case kMarkerOther88:
    case kMarkerOtherDD:
    case kMarkerOtherFF: return TUnitKind::Discard;
    default: return TUnitKind::Drop;
  }
}

TCfgHeadVerdict CheckCfgBlockHead(const TUnitHead& head, int attempt) {
  // The block marker with any length other than sizeof(TDevCfg) fails at once instead of being
  // passed over as foreign.
  if (head.Marker == kMarkerCfgBlock)
    return head.Length == kCfgBlockLength ? TCfgHeadVerdict::Found : TCfgHeadVerdict::Fail;
  // attempt counts from 0, so with kCfgBlockMaxHeads 6 a foreign head at attempts 0 to 4 gives
  // Foreign and one at attempt 5 gives Fail: at most six heads are read.
  return attempt + 1 < kCfgBlockMaxHeads ? TCfgHeadVerdict::Foreign : TCfgHeadVerdict::Fail;
}

bool ParseStatusSample(const void* body, std::size_t size, int& channel, int& value) {
  if (body == nullptr || size < 2) return false;
  const auto* b = static_cast<const uint8_t*>(body);
  // Bytes are widened without sign, so channel and value lie in 0 ... 255; bytes past the second
  // are ignored.
  channel = b[0];
  value = b[1];
  return true;
}

// ---- reply matching --------------------------------------------------------

bool ReplyEchoes(uint32_t requestCmd, const TCmdPkt& reply) { return reply.Head.Cmd == requestCmd; }

// The listed codes win over the record table: kCmdGetRecCfg gets EchoResultNonZero rather than
// Echo, kCmdSetP2PCfg gets EchoResultOne, and kCmdSetRfCfg gets plain Echo rather than
// EchoResultPositive.
TReplyRule ReplyRuleFor(uint32_t requestCmd) {
  switch (requestCmd) {
    case kCmdLogin:
    case kCmdGetRecCfg: return TReplyRule::EchoResultNonZero;
    case kCmdFirmwareBegin:
    case kCmdSetP2PCfg: return TReplyRule::EchoResultOne;
    case kCmdAlarmCleared: return TReplyRule::EchoResultPositive;
    case kCmdGetTime:
    case kCmdSiteSurvey:
    case kCmdGetRfCfg:
    case kCmdSetRfCfg:
    case kCmdRfLight:
    case kCmdRfPanic: return TReplyRule::Echo;
    default: break;
  }
  // Other record codes: a set needs Result > 0, a get only the echo. Codes neither listed nor in
  // the table, such as kCmdSetTime or kCmdReboot, are NoReply.
  if (const TRecordInfo* info = RecordInfoByCmd(requestCmd)) {
    if (requestCmd == info->SetCmd) return TReplyRule::EchoResultPositive;
    return TReplyRule::Echo;
  }
  return TReplyRule::NoReply;
}

bool ReplySucceeded(uint32_t requestCmd, const TCmdPkt& reply) {
  // A reply with another code fails before the rule is looked at, and a NoReply code fails even
  // when echoed.
  if (!ReplyEchoes(requestCmd, reply)) return false;
  switch (ReplyRuleFor(requestCmd)) {
    case TReplyRule::NoReply: return false;
    case TReplyRule::Echo: return true;
    case TReplyRule::EchoResultPositive: return reply.Result > 0;
    case TReplyRule::EchoResultNonZero: return reply.Result != 0;
    case TReplyRule::EchoResultOne: return reply.Result == 1;
  }
  // Reached only for a rule value outside the enum.
  return false;
}

// ---- login -----------------------------------------------------------------

bool BuildLoginRequest(const TLoginRequest& req, TCmdPkt& out) {
  TCmdPkt p = NewPkt(kCmdLogin);
  // Work is done on the local p, so when a string is refused out keeps what it held.
  if (!PktPutStr(p, pkt::kLoginUser, pkt::kLoginFieldSize, req.UserName) ||
      !PktPutStr(p, pkt::kLoginPassword, pkt::kLoginFieldSize, req.Password) ||
      !PktPutStr(p, pkt::kLoginAddr, pkt::kLoginFieldSize, req.SvrAddr))
    return false;
  // Fixed offsets 88 and 912 lie inside the packet, so these results are not checked.
  PktPutI32(p, pkt::kLoginStreamFlag, req.StreamFlag);
  PktPutI32(p, pkt::kLoginMagic, 1);
  out = p;
  return true;
}

bool ParseLoginReply(const TCmdPkt& p, TLoginReply& out) {
  // Reset first, so a rejected reply leaves LoginId 0 and zeroed extracts behind.
  out = TLoginReply{};
  // The request carries login id 0, so a reply still showing 0 counts as failure even with a
  // nonzero Result.
  if (p.Head.Cmd != kCmdLogin || p.Result == 0 || p.Head.LoginId == 0) return false;
  out.LoginId = p.Head.LoginId;
  out.UserLevel = PktGetI32(p, pkt::kLoginReplyLevel);
  PktGetBytes(p, pkt::kLoginReplyDevInfo, &out.DevInfo, sizeof out.DevInfo);
  // Channel i's video extract starts at 272 + 128·i and its audio extract at 784 + 32·i: for
  // channel 2 that is 528 and 848.
  for (int i = 0; i < pkt::kLoginExtractChannels; ++i) {
    PktGetBytes(p, pkt::kLoginReplyVideo + pkt::kVideoExtractSize * i, out.VideoExtract[i],
                pkt::kVideoExtractSize);
    PktGetBytes(p, pkt::kLoginReplyAudio + pkt::kAudioExtractSize * i, out.AudioExtract[i],
                pkt::kAudioExtractSize);
  }
  return true;
}

void StoreLoginReply(const TLoginReply& reply, TDevCfg& cfg) {
  cfg.DevInfo = reply.DevInfo;
  auto* video = reinterpret_cast<uint8_t*>(&cfg.Video);
  auto* audio = reinterpret_cast<uint8_t*>(&cfg.Audio);
  for (int i = 0; i < pkt::kLoginExtractChannels; ++i) {
    std::memcpy(video + pkt::kVideoExtractFrom, reply.VideoExtract[i], pkt::kVideoExtractSize);
    std::memcpy(audio + pkt::kAudioExtractFrom, reply.AudioExtract[i], pkt::kAudioExtractSize);
  }
}

// These pin the offsets at compile time: a layout change that would overrun TVideoCfg, TAudioCfg
// or the packet stops the build.
static_assert(pkt::kVideoExtractFrom + pkt::kVideoExtractSize <= sizeof(TVideoCfg));
static_assert(pkt::kAudioExtractFrom + pkt::kAudioExtractSize <= sizeof(TAudioCfg));
// Device information and the two extract runs lie back to back in the reply, which fixes
// sizeof(TDevInfo) at 272 - 92 = 180 and puts the audio run at 272 + 512 = 784.
static_assert(pkt::kLoginReplyDevInfo + sizeof(TDevInfo) == pkt::kLoginReplyVideo);
static_assert(pkt::kLoginReplyVideo + 4 * pkt::kVideoExtractSize == pkt::kLoginReplyAudio);
static_assert(pkt::kLoginReplyAudio + 4 * pkt::kAudioExtractSize <= kPktSize);

// ---- configuration records -------------------------------------------------

namespace {

// One table entry, with Size taken from the record type and the TDevCfg offset narrowed to int.
#define VZ_REC(kind, name, get, set, type, member, rule) \
  TRecordInfo { TRecordKind::kind, name, get, set, sizeof(type), static_cast<int>(member), TChannelRule::rule }

// Entries must stay in TRecordKind order, since RecordInfo indexes by the enum value. P2P has get
// code 0, so BuildRecordGet refuses it; Rf has offset -1, so RecordInCfg gives nullptr for it.
const TRecordInfo kRecords[kRecordKinds] = {
    VZ_REC(Net, "TNetCfg", kCmdGetNetCfg, kCmdSetNetCfg, TNetCfg, offsetof(TDevCfg, Net), None),
    VZ_REC(WiFi, "TWiFiCfg", kCmdGetWiFiCfg, kCmdSetWiFiCfg, TWiFiCfg, offsetof(TDevCfg, WiFi), None),
    VZ_REC(DevInfo, "TDevInfo", kCmdGetDevInfo, kCmdSetDevInfo, TDevInfo, offsetof(TDevCfg, DevInfo), None),
    VZ_REC(User, "TUserCfg", kCmdGetUserCfg, kCmdSetUserCfg, TUserCfg, offsetof(TDevCfg, User), None),
    VZ_REC(Alm, "TAlmCfg", kCmdGetAlmCfg, kCmdSetAlmCfg, TAlmCfg, offsetof(TDevCfg, Alm), None),
    VZ_REC(Rs485, "TRs485Cfg", kCmdGetRs485Cfg, kCmdSetRs485Cfg, TRs485Cfg, offsetof(TDevCfg, Rs485), None),
    VZ_REC(DiDo, "TDiDoCfg", kCmdGetDiDoCfg, kCmdSetDiDoCfg, TDiDoCfg, offsetof(TDevCfg, DiDo), None),
    VZ_REC(Video, "TVideoCfg", kCmdGetVideoCfg, kCmdSetVideoCfg, TVideoCfg, offsetof(TDevCfg, Video), FirstField),
    VZ_REC(Audio, "TAudioCfg", kCmdGetAudioCfg, kCmdSetAudioCfg, TAudioCfg, offsetof(TDevCfg, Audio), FirstField),
    VZ_REC(MD, "TMDCfg", kCmdGetMDCfg, kCmdSetMDCfg, TMDCfg, offsetof(TDevCfg, MD), None),
    VZ_REC(HideArea, "THideAreaCfg", kCmdGetHideAreaCfg, kCmdSetHideAreaCfg, THideAreaCfg, offsetof(TDevCfg, HideArea), None),
    VZ_REC(Disk, "TDiskCfg", kCmdGetDiskCfg, kCmdSetDiskCfg, TDiskCfg, offsetof(TDevCfg, Disk), None),
    VZ_REC(Rec, "TRecCfg", kCmdGetRecCfg, kCmdSetRecCfg, TRecCfg, offsetof(TDevCfg, Rec), RecCfgSet),
    VZ_REC(FTP, "TFTPCfg", kCmdGetFTPCfg, kCmdSetFTPCfg, TFTPCfg, offsetof(TDevCfg, FTP), None),
    VZ_REC(P2P, "TP2PCfg", 0, kCmdSetP2PCfg, TP2PCfg, offsetof(TDevCfg, P2P), None),
    VZ_REC(Email, "TEmailCfg", kCmdGetEmailCfg, kCmdSetEmailCfg, TEmailCfg, offsetof(TDevCfg, Email), None),
    VZ_REC(Rf, "TRfCfg", kCmdGetRfCfg, kCmdSetRfCfg, TRfCfg, -1, None),
};

#undef VZ_REC

// The three records checked here fit in the 1436 payload bytes that follow +24.
static_assert(sizeof(TRfCfg) <= kPktPayloadSize && sizeof(TUserCfg) <= kPktPayloadSize &&
              sizeof(TDiskCfg) <= kPktPayloadSize);

}  // namespace

const TRecordInfo& RecordInfo(TRecordKind kind) {
  const int i = static_cast<int>(kind);
  // A kind outside the table falls back to entry 0 (Net) rather than reading past the array.
  return kRecords[(i >= 0 && i < kRecordKinds) ? i : 0];
}

const TRecordInfo* RecordInfoByCmd(uint32_t cmd) {
  // Code 0 is rejected first because it is the P2P entry's get code and would otherwise match it.
  if (cmd == 0) return nullptr;
  for (const TRecordInfo& info : kRecords)
    if (info.GetCmd == cmd || info.SetCmd == cmd) return &info;
  return nullptr;
}

uint8_t* RecordInCfg(TDevCfg& cfg, TRecordKind kind) {
  const TRecordInfo& info = RecordInfo(kind);
  if (info.CfgOffset < 0) return nullptr;
  return reinterpret_cast<uint8_t*>(&cfg) + info.CfgOffset;
}

const uint8_t* RecordInCfg(const TDevCfg& cfg, TRecordKind kind) {
  // The const overload reuses the non-const one and writes nothing through it.
  return RecordInCfg(const_cast<TDevCfg&>(cfg), kind);
}

bool BuildRecordGet(TRecordKind kind, int32_t channel, TCmdPkt& out) {
  const TRecordInfo& info = RecordInfo(kind);
  if (info.GetCmd == 0) return false;
  out = NewPkt(info.GetCmd);
  // For video and audio the channel takes the first i32 of the record area at +24.
  if (info.Channel == TChannelRule::FirstField) PktPutI32(out, pkt::kRecord, channel);
  return true;
}

bool BuildRecordSet(TRecordKind kind, const void* record, std::size_t size, int32_t channel,
                    TCmdPkt& out) {
  const TRecordInfo& info = RecordInfo(kind);
  if (info.SetCmd == 0 || record == nullptr || size != info.Size) return false;
  out = NewPkt(info.SetCmd);
  PktPutBytes(out, pkt::kRecord, record, size);
  // Order matters: the record is copied first and the channel then overwrites its first i32
  // (video, audio) or its bytes at +32 (TRecCfg), so the caller's channel replaces whatever the
  // record held there.
  if (info.Channel == TChannelRule::FirstField) PktPutI32(out, pkt::kRecord, channel);
  if (info.Channel == TChannelRule::RecCfgSet) PktPutI32(out, pkt::kRecCfgChannel, channel);
  return true;
}

bool ReadRecord(const TCmdPkt& p, TRecordKind kind, void* out, std::size_t size) {
  const TRecordInfo& info = RecordInfo(kind);
  // The size must equal the table's, so exactly one record's bytes are copied out.
  if (out == nullptr || size != info.Size) return false;
  return PktGetBytes(p, pkt::kRecord, out, size);
}

// ---- other requests ----------------------------------------------------------

void BuildStartStream(uint32_t mainMask, uint32_t audioMask, uint32_t subMask, TCmdPkt& out) {
  out = NewPkt(kCmdStartStream);
  PktPutU32(out, pkt::kStreamMainMask, mainMask);
  PktPutU32(out, pkt::kStreamAudioMask, audioMask);
  PktPutU32(out, pkt::kStreamZero, 0);
  PktPutU32(out, pkt::kStreamSubMask, subMask);
}

void BuildPtz(int32_t cmd, uint8_t addr, int32_t speed, int32_t point, int32_t extra,
              TCmdPkt& out) {
  out = NewPkt(kCmdPtz);
  PktPutI32(out, pkt::kPtzCmd, cmd);
  PktPutI32(out, pkt::kPtzZero, 0);
  PktPutU8(out, pkt::kPtzAddr, addr);
  PktPutI32(out, pkt::kPtzSpeed, speed);
  PktPutI32(out, pkt::kPtzPoint, point);
  PktPutI32(out, pkt::kPtzExtra, extra);
}

bool BuildSerial(const void* data, std::size_t size, TCmdPkt& out) {
  if (size > kSerialMaxBytes || (data == nullptr && size != 0)) return false;
  out = NewPkt(kCmdPtz);
  // Code 0 at +24 selects the serial form; data starts at +28 and the length sits at +128, so 100
  // bytes (28 ... 127) just fit.
  PktPutI32(out, pkt::kPtzCmd, 0);
  PktPutBytes(out, pkt::kSerialData, data, size);
  PktPutI32(out, pkt::kSerialLength, static_cast<int32_t>(size));
  return true;
}

void BuildColours(int32_t channel, uint8_t brightness, uint8_t contrast, uint8_t hue,
                  uint8_t saturation, uint8_t sharpness, TCmdPkt& out) {
  out = NewPkt(kCmdSetColours);
  PktPutI32(out, pkt::kColourChannel, channel);
  PktPutU8(out, pkt::kColourBrightness, brightness);
  PktPutU8(out, pkt::kColourContrast, contrast);
  PktPutU8(out, pkt::kColourHue, hue);
  PktPutU8(out, pkt::kColourSaturation, saturation);
  PktPutU8(out, pkt::kColourSharpness, sharpness);
}

void BuildClearAlarm(uint32_t nowSeconds, int32_t channel, TCmdPkt& out) {
  out = NewPkt(kCmdAlarmCleared);
  PktPutU32(out, pkt::kAlarmTime, nowSeconds);
  PktPutI32(out, pkt::kAlarmChannel, channel);
}

void BuildSetTime(uint32_t seconds, TCmdPkt& out) {
  out = NewPkt(kCmdSetTime);
  // The time goes into the Result field at +20, not into the payload.
  PktPutU32(out, kPktResultOffset, seconds);
}

void BuildFactoryDefault(TCmdPkt& out) {
  out = NewPkt(kCmdFactoryDefault);
  out.Result = 1;
}

bool BuildRfLight(int32_t index, bool on, TCmdPkt& out) {
  if (index < 0 || index > 2) return false;
  out = NewPkt(kCmdRfLight);
  PktPutI32(out, pkt::kLightIndex, index);
  PktPutI32(out, pkt::kLightOn, on ? 1 : 0);
  return true;
}

const char* FirmwareRemoteName(uint32_t imageType) {
  if (imageType == 2) return "/img.bin";
  if (imageType == 8) return "/img.img";
  return nullptr;
}

bool BuildFirmwareBegin(uint32_t imageType, uint32_t fileSize, std::string_view localPath,
                        uint32_t crc, TCmdPkt& out) {
  const char* remote = FirmwareRemoteName(imageType);
  // The path must be shorter than its field: 255 characters pass and 256 fail, even though
  // PktPutStr itself takes a value that fills the field.
  if (remote == nullptr || localPath.size() >= kFirmwarePathMax) return false;
  TCmdPkt p = NewPkt(kCmdFirmwareBegin);
  PktPutU32(p, pkt::kFwType, imageType);
  PktPutU32(p, pkt::kFwSize, fileSize);
  if (!PktPutStr(p, pkt::kFwLocalPath, kFirmwarePathMax, localPath)) return false;
  PktPutU32(p, pkt::kFwZero, 0);
  // Result unchecked: the remote name is one of two short constants.
  PktPutStr(p, pkt::kFwRemoteName, pkt::kFwRemoteNameSize, remote);
  PktPutU32(p, pkt::kFwCrc, crc);
  out = p;
  return true;
}

static_assert(pkt::kFwLocalPath + kFirmwarePathMax == pkt::kFwZero);
static_assert(pkt::kFwRemoteName + pkt::kFwRemoteNameSize == pkt::kFwCrc);

void BuildFirmwareEnd(const TCmdPkt& beginReply, TCmdPkt& out) {
  // The whole begin reply, head and payload, is carried over with only the code changed; StampPkt
  // still sets markers and login id before sending.
  out = beginReply;
  out.Head.Cmd = kCmdFirmwareEnd;
}

bool WriteFirmwareChunkHead(std::size_t n, uint8_t (&out)[kUnitHeadSize]) {
  // n 8192 passes and 8193 fails; the chunk body is sent apart from these 8 bytes.
  if (n > kFirmwareChunkMax) return false;
  WriteUnitHead(kMarkerFirmware, static_cast<uint32_t>(n), out);
  return true;
}

// ---- replies and events from the device --------------------------------------

bool ParseAlarmEvent(const TCmdPkt& p, TAlarmEvent& out) {
  if (p.Head.Cmd != kCmdAlarmRaised && p.Head.Cmd != kCmdAlarmCleared) return false;
  const int32_t channel = PktGetI32(p, pkt::kAlarmChannel);
  // Code and channel are both checked before out is touched, so a rejected packet leaves out
  // unchanged.
  if (channel < 0) return false;
  out.Cmd = p.Head.Cmd;
  out.Type = PktGetI32(p, pkt::kAlarmType);
  out.Time = PktGetU32(p, pkt::kAlarmTime);
  out.Channel = channel;
  out.Flag = PktGetI32(p, pkt::kAlarmFlag);
  return true;
}

// 30 entries of 40 bytes from +24 end at 1224, inside the packet.
static_assert(pkt::kRecord + pkt::kSiteSurveyEntries * sizeof(TSiteSurveyEntry) <= kPktSize);

bool ParseSiteSurvey(const TCmdPkt& p, TSiteSurveyEntry (&out)[pkt::kSiteSurveyEntries]) {
  if (p.Head.Cmd != kCmdSiteSurvey) return false;
  // All 30 entries are copied as raw bytes however many the device filled, with no terminator
  // check on the SSIDs.
  return PktGetBytes(p, pkt::kRecord, out, sizeof out);
}

}  // namespace vz
