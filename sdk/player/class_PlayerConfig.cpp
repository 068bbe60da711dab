/*
 * Carries out one live player's configuration operations over a short-lived command connection and
 * keeps the player's copy of the device configuration. Each exchange goes through WithCmdConn. It
 * checks the host link, opens and logs in the connection under cmd_lock_, runs the operation and
 * closes. On success it copies the one record the caller named from the connection's copy into
 * cfg_ under cfg_lock_. A macro generates the record get/set pairs over Get and WithCmdConn. The
 * device commands mostly use WithCmdConn without a record, while SetDevTime and non-command raw
 * data go out on the host's stream connection.
 */
#include "class_PlayerConfig.h"

#include <algorithm>
#include <cstring>

#include "SdkTime.h"
#include "class_AxConn.h"
#include "vz_protocol.h"

namespace vz {

namespace {

// Time-out for SetDevTime and SendRaw; RequestRaw uses the caller's time-out instead.
constexpr uint32_t kRawTimeoutMs = 3000;

// Runs f and drops any exception it throws; used for cleanup inside a catch block, where a second
// throw would escape.
template <typename F>
void Swallow(F&& f) {
  try {
    f();
  } catch (...) {
  }
}

// Copies a record from the player's copy (fromCache reads).
template <typename T>
bool FromCopy(const TDevCfg& cfg, TRecordKind kind, T* buf) {
  // A null buffer, or a kind RecordInCfg does not find, gives false. Otherwise sizeof(T) bytes are
  // copied, so T must match the record's layout.
  if (buf == nullptr) return false;
  const uint8_t* src = RecordInCfg(cfg, kind);
  if (src == nullptr) return false;
  std::memcpy(buf, src, sizeof(T));
  return true;
}

// A command packet starts with two 32-bit fields in host byte order: the packet marker, then the
// length kPktLength. Anything shorter than 8 bytes, or with other values, is not one.
bool IsCommandPacket(const void* packet, int32_t length) {
  if (packet == nullptr || length < 8) return false;
  uint32_t marker = 0;
  uint32_t len = 0;
  std::memcpy(&marker, packet, 4);
  std::memcpy(&len, static_cast<const uint8_t*>(packet) + 4, 4);
  return marker == kMarkerPacket && len == kPktLength;
}

TCmdPkt PacketOf(const void* packet, int32_t length) {
  TCmdPkt pkt{};
  // At most sizeof(TCmdPkt) bytes are copied: a shorter input leaves the rest zeroed and a longer
  // one is cut off.
  std::memcpy(&pkt, packet, std::min<std::size_t>(static_cast<std::size_t>(length), sizeof(pkt)));
  return pkt;
}

}  // namespace

TPlayerConfig::TPlayerConfig(IPlayerConfigHost& host) : host_(host) {}

TPlayerConfig::~TPlayerConfig() = default;

// The connection is built before the lock is taken, so only the pointer swap happens under
// cmd_lock_.
void TPlayerConfig::CreateConn() {
  auto conn = std::make_unique<TAxConn>();
  std::lock_guard<std::mutex> cg(cmd_lock_);
  cmd_ = std::move(conn);
}

void TPlayerConfig::FreeConn() {
  std::lock_guard<std::mutex> cg(cmd_lock_);
  cmd_.reset();
}

void TPlayerConfig::SetUpConn(TAxConn& c, const TConnectArgs& a, bool stream) {
  c.SetHost(a.DevAddr);
  c.SvrAddr = a.SvrAddr;
  c.SetPort(a.DataPort);
  c.UserName = a.UserName;
  c.Password = a.Password;
  // A zero or negative time-out becomes 0.
  c.SetConnTimeOut(static_cast<uint32_t>(a.ConnTimeOutMs > 0 ? a.ConnTimeOutMs : 0));
  c.SetClientType(TClientType::ctBlocking);
  c.SetSocketStyles(stream ? TSocketStyles{ssClose} : TSocketStyles{ssRead | ssClose});
  c.StreamFlag = stream ? 1 : 0;
}

void TPlayerConfig::PrepareConn(const TConnectArgs& args) {
  std::lock_guard<std::mutex> cg(cmd_lock_);
  // Without a command connection the arguments are dropped.
  if (cmd_) SetUpConn(*cmd_, args, false);
}

// ---- the copy ------------------------------------------------------------------

TDevCfg TPlayerConfig::Cfg() const {
  std::lock_guard<std::mutex> lg(cfg_lock_);
  return cfg_;
}

void TPlayerConfig::SetCfg(const TDevCfg& cfg) {
  std::lock_guard<std::mutex> lg(cfg_lock_);
  cfg_ = cfg;
}

bool TPlayerConfig::SubStream() const {
  std::lock_guard<std::mutex> lg(cfg_lock_);
  return cfg_.DevInfo.SubStream != 0;
}

// ---- the command connection ------------------------------------------------------

bool TPlayerConfig::WithCmdConn(const std::function<bool(TAxConn&)>& op, std::optional<TRecordKind> copy) {
  // Checked before cmd_lock_, so a disconnected player answers false without queuing behind
  // another exchange.
  if (!host_.ConfigLinked()) return false;
  {
    std::lock_guard<std::mutex> cg(cmd_lock_);
    if (!cmd_) return false;
    TAxConn& c = *cmd_;
    bool ok = false;
    try {
      // A failed login still closes, so the next exchange starts from a closed connection.
      if (!c.OpenLogin()) {
        c.CloseConn();
        return false;
      }
      ok = op(c);
      c.CloseConn();
      // Only the record this exchange moved is fresh in the short
      // connection's copy; the rest of it never saw the device.
      if (ok && copy) {
        const TDevCfg& fresh = c.Cfg();
        const uint8_t* src = RecordInCfg(fresh, *copy);
        std::lock_guard<std::mutex> lg(cfg_lock_);
        uint8_t* dst = RecordInCfg(cfg_, *copy);
        // Copies RecordInfo(kind).Size bytes. If either pointer is null, the copy stays as it was
        // but the exchange still counts as a success.
        if (src != nullptr && dst != nullptr) std::memcpy(dst, src, RecordInfo(*copy).Size);
      }
    } catch (...) {
      // Any exception from op or the copy closes the connection, ignoring a throw from the close
      // itself, and the exchange fails.
      Swallow([&] { c.CloseConn(); });
      ok = false;
    }
    if (!ok) return false;
  }
  // Reached with both locks released, and the host is told only for exchanges that named a record.
  if (copy) host_.ConfigChanged();
  return true;
}

template <typename T, typename Op>
bool TPlayerConfig::Get(TRecordKind kind, T* buf, bool fromCache, Op&& op) {
  // A cached read needs a linked player. A network read fills buf and also refreshes that record
  // in the copy.
  if (fromCache) return host_.ConfigLinked() && FromCopy(Cfg(), kind, buf);
  return WithCmdConn(op, kind);
}

// ---- records ---------------------------------------------------------------------

#define VZ_RECORD_OPS(Name, Kind, Type)                                                                 \
  bool TPlayerConfig::Get##Name(Type* buf, bool fromCache) {                                            \
    return Get(TRecordKind::Kind, buf, fromCache, [&](TAxConn& c) { return c.Get##Name(buf, false); }); \
  }                                                                                                     \
  bool TPlayerConfig::Set##Name(Type* buf) {                                                            \
    return WithCmdConn([&](TAxConn& c) { return c.Set##Name(buf); }, TRecordKind::Kind);                \
  }

// Each line defines GetX, which reads from the copy or the device, and SetX, which sends buf and
// then refreshes that record in the copy.
VZ_RECORD_OPS(NetCfg, Net, TNetCfg)
VZ_RECORD_OPS(WiFiCfg, WiFi, TWiFiCfg)
VZ_RECORD_OPS(DevInfo, DevInfo, TDevInfo)
VZ_RECORD_OPS(UserCfg, User, TUserCfg)
VZ_RECORD_OPS(MDCfg, MD, TMDCfg)
VZ_RECORD_OPS(HideAreaCfg, HideArea, THideAreaCfg)
VZ_RECORD_OPS(Rs485Cfg, Rs485, TRs485Cfg)
VZ_RECORD_OPS(AlmCfg, Alm, TAlmCfg)
VZ_RECORD_OPS(DiDoCfg, DiDo, TDiDoCfg)
VZ_RECORD_OPS(FTPCfg, FTP, TFTPCfg)
VZ_RECORD_OPS(EmailCfg, Email, TEmailCfg)
VZ_RECORD_OPS(DiskCfg, Disk, TDiskCfg)
#undef VZ_RECORD_OPS

bool TPlayerConfig::GetRecCfg(TRecCfg* buf, bool fromCache) {
  return Get(TRecordKind::Rec, buf, fromCache, [&](TAxConn& c) { return c.GetRecCfg(buf, false); });
}
bool TPlayerConfig::SetRecCfg(TRecCfg* buf, int32_t chl) {
  return WithCmdConn([&](TAxConn& c) { return c.SetRecCfg(buf, chl); }, TRecordKind::Rec);
}

bool TPlayerConfig::GetVideoCfg(TVideoCfg* buf, int32_t chl, bool fromCache) {
  // The cached record answers also while disconnected.
  if (fromCache) return FromCopy(Cfg(), TRecordKind::Video, buf);
  return WithCmdConn([&](TAxConn& c) { return c.GetVideoCfg(buf, chl, false); }, TRecordKind::Video);
}
bool TPlayerConfig::SetVideoCfg(TVideoCfg* buf, int32_t chl) {
  return WithCmdConn([&](TAxConn& c) { return c.SetVideoCfg(buf, chl); }, TRecordKind::Video);
}

bool TPlayerConfig::GetAudioCfg(TAudioCfg* buf, int32_t chl, bool fromCache) {
  return Get(TRecordKind::Audio, buf, fromCache, [&](TAxConn& c) { return c.GetAudioCfg(buf, chl, false); });
}
bool TPlayerConfig::SetAudioCfg(TAudioCfg* buf, int32_t chl) {
  return WithCmdConn([&](TAxConn& c) { return c.SetAudioCfg(buf, chl); }, TRecordKind::Audio);
}

// ---- device commands ---------------------------------------------------------------

bool TPlayerConfig::UploadImage(const std::string& file, uint32_t imageType, const TUploadProgress& progress) {
  return WithCmdConn(
      [&](TAxConn& c) {
        TAxConn::TProgress p;
        // An empty progress leaves p empty. The lambda holds progress by reference, which stays
        // valid because the upload runs inside this call.
        if (progress) p = [&progress](uint64_t pos, uint64_t total) { progress(pos, total); };
        return c.UploadImage(file, imageType, p);
      },
      std::nullopt);
}

bool TPlayerConfig::ClearAlarm(int32_t chl) {
  return WithCmdConn([&](TAxConn& c) { return c.ClearAlarm(chl); }, std::nullopt);
}

bool TPlayerConfig::SetDevTime(double dateTime) {
  if (!host_.ConfigLinked()) return false;
  // The time becomes whole seconds, truncated to 32 bits in the packet. It bypasses WithCmdConn,
  // so the link check above is its own.
  const int64_t secs = DateTimeToSeconds(dateTime);
  TCmdPkt pkt{};
  BuildSetTime(static_cast<uint32_t>(secs), pkt);
  return host_.SendOnStream([&](TAxConn& s) { return s.SendCmd(&pkt, static_cast<int>(sizeof(pkt)), kRawTimeoutMs); });
}

double TPlayerConfig::GetDevTime() {
  // t stays 0 when the exchange never runs, and a device time of 0 counts as a failure.
  double t = 0;
  WithCmdConn(
      [&](TAxConn& c) {
        t = c.GetDevTime();
        return t != 0;
      },
      std::nullopt);
  return t;
}

bool TPlayerConfig::Reboot() {
  return WithCmdConn([](TAxConn& c) { return c.Reboot(); }, std::nullopt);
}

bool TPlayerConfig::SetDefault() {
  return WithCmdConn([](TAxConn& c) { return c.SetDefault(); }, std::nullopt);
}

bool TPlayerConfig::PTZControl(int32_t cmd, int32_t chl, int32_t speed, int32_t point, int32_t extra) {
  // chl indexes the RS-485 PTZ table, so out-of-range channels are refused before the table is
  // read.
  if (chl < 0 || chl >= kPtzEntries) return false;
  TPtzEntry entry{};
  {
    // The entry is copied and cfg_lock_ released before the exchange takes cmd_lock_, so cfg_lock_
    // is never held across the network wait.
    std::lock_guard<std::mutex> lg(cfg_lock_);
    entry = cfg_.Rs485.Ptz[chl];
  }
  return WithCmdConn([&](TAxConn& c) { return c.PTZControl(cmd, entry.Addr, speed, point, entry.Protocol, extra); },
                     std::nullopt);
}

bool TPlayerConfig::GetColors(int32_t chl, uint8_t* brightness, uint8_t* contrast, uint8_t* hue, uint8_t* saturation,
                              uint8_t* sharpness) {
  (void)chl;  // one cached video record serves every channel
  // One snapshot of the copy, so all five values come from the same record. Null pointers are
  // skipped, and the result is true even while disconnected.
  const TDevCfg cfg = Cfg();
  if (brightness) *brightness = cfg.Video.Brightness;
  if (contrast) *contrast = cfg.Video.Contrast;
  if (hue) *hue = cfg.Video.Hue;
  if (saturation) *saturation = cfg.Video.Saturation;
  if (sharpness) *sharpness = cfg.Video.Sharpness;
  return true;
}

bool TPlayerConfig::SetColors(int32_t chl, uint8_t brightness, uint8_t contrast, uint8_t hue, uint8_t saturation,
                              uint8_t sharpness) {
  const bool ok = WithCmdConn(
      [&](TAxConn& c) { return c.SetColors(chl, brightness, contrast, hue, saturation, sharpness); }, std::nullopt);
  // WithCmdConn was given no record to refresh, so the colours go into the copy's video record
  // here, and only after the device accepted them.
  if (ok) {
    {
      std::lock_guard<std::mutex> lg(cfg_lock_);
      StoreColours(brightness, contrast, hue, saturation, sharpness, cfg_.Video);
    }
    host_.ConfigChanged();  // the video unit's pushed copy holds the colours too
  }
  return ok;
}

bool TPlayerConfig::SerialSend(const void* data, int32_t length) {
  // Negative lengths and lengths above kSerialMaxBytes are refused before any connection is
  // opened.
  if (data == nullptr || length < 0 || static_cast<std::size_t>(length) > kSerialMaxBytes) return false;
  return WithCmdConn([&](TAxConn& c) { return c.SerialSend(data, length); }, std::nullopt);
}

bool TPlayerConfig::SendRaw(const void* packet, int32_t length) {
  if (packet == nullptr || length <= 0) return false;
  // Non-command data goes unchanged over the stream connection. A command packet is fitted into
  // one TCmdPkt and sent over the command connection.
  if (!IsCommandPacket(packet, length))
    return host_.SendOnStream([&](TAxConn& s) { return s.SendExact(packet, length, kRawTimeoutMs); });
  TCmdPkt pkt = PacketOf(packet, length);
  return WithCmdConn([&](TAxConn& c) { return c.SendCmd(&pkt, static_cast<int>(sizeof(pkt)), kRawTimeoutMs); },
                     std::nullopt);
}

bool TPlayerConfig::RequestRaw(const void* packet, int32_t length, uint32_t timeoutMs, int32_t replyLength,
                               void* reply) {
  // Only command packets can ask for a reply. The send and all replyLength reply bytes must each
  // complete within timeoutMs.
  if (!IsCommandPacket(packet, length) || reply == nullptr || replyLength <= 0) return false;
  TCmdPkt pkt = PacketOf(packet, length);
  return WithCmdConn(
      [&](TAxConn& c) {
        return c.SendCmd(&pkt, static_cast<int>(sizeof(pkt)), timeoutMs) && c.RecvExact(reply, replyLength, timeoutMs);
      },
      std::nullopt);
}

}  // namespace vz
