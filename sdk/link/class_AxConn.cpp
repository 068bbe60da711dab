/*
 * Drives one logged-in command connection to a device. Each command is a fixed-size packet stamped
 * with the login id and sent; most calls then read one answer packet of the same size. OpenLogin
 * must succeed first, because Login sets the login id and user level that later calls stamp and
 * check. Configuration records pass through GetRecord and SetRecord, which keep a per-kind copy in
 * cfg_ current so later reads can skip the device. Firmware upload streams a file in chunks
 * between a begin packet and an end packet.
 */
#include "class_AxConn.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

#include "FileUtils.h"

using namespace vz;

namespace {

// User levels from the login reply. Every level check refuses 1. Record writes, alarm clearing,
// defaults and upload need exactly 3. Colours, PTZ, serial and reboot accept any level but 1.
constexpr int32_t kLevelGuest = 1;
constexpr int32_t kLevelAdmin = 3;
constexpr uint32_t kTransferMs = static_cast<uint32_t>(kTransferTimeoutMs);
constexpr int kPktBytes = static_cast<int>(kPktSize);

// The PC's local clock as seconds since 1970 (the wire carries local time
// without a zone).
uint32_t LocalSecondsNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // tm_gmtoff shifts UTC seconds to local wall-clock seconds: at UTC+2 the result is now + 7200,
  // at UTC-5 it is now - 18000.
  return static_cast<uint32_t>(now + local.tm_gmtoff);
}

// Lets unique_ptr close the firmware file on every return path of UploadImage.
struct FileCloser {
  void operator()(std::FILE* f) const {
    if (f != nullptr) std::fclose(f);
  }
};

}  // namespace

TAxConn::TAxConn() : TMyCSkt(TSktFlavour::Sdk) {}

TAxConn::~TAxConn() { CloseConn(); }

// ---- connection control ----------------------------------------------------

bool TAxConn::OpenLogin() {
  // While logged_ is set this returns true without touching the socket; only CloseConn or a failed
  // login here clears it.
  if (logged_) return true;
  // Any earlier socket is closed first, and a failed login closes again, so after OpenLogin the
  // socket is open only while logged_ is true.
  Close();
  Open();
  if (Active()) {
    logged_ = Login();
    if (!logged_) Close();
  } else {
    logged_ = false;
  }
  return logged_;
}

bool TAxConn::CloseConn() {
  Close();
  logged_ = false;
  // True when the socket reports no handle after closing.
  return Handle() == -1;
}

bool TAxConn::Login() {
  // Cleared first so the login packet goes out stamped with id 0 and a failed login leaves no
  // stale id for later SendCmd calls.
  loginId_ = 0;
  TCmdPkt pkt{};
  TLoginRequest req;
  req.UserName = UserName;
  req.Password = Password;
  req.SvrAddr = SvrAddr;
  req.StreamFlag = StreamFlag;
  if (!BuildLoginRequest(req, pkt)) return false;  // a name that does not fit is refused, never cut
  if (!SendCmd(&pkt, kPktBytes, kTransferMs)) return false;
  TCmdPkt reply{};
  if (!RecvExact(&reply, kPktBytes, kTransferMs)) return false;
  TLoginReply parsed;
  if (!ParseLoginReply(reply, parsed)) return false;
  loginId_ = parsed.LoginId;
  userLevel_ = parsed.UserLevel;
  // The level and the reply's configuration are stored even when the returned id is 0; only the
  // return value reports that case.
  StoreLoginReply(parsed, cfg_);
  return loginId_ != 0;
}

bool TAxConn::SendCmd(TCmdPkt* pkt, int size, uint32_t timeoutMs) {
  // Only whole packets of kPktBytes are accepted; the stamp writes the current login id into the
  // caller's packet before sending.
  if (!Active() || pkt == nullptr || size != kPktBytes) return false;
  StampPkt(*pkt, loginId_);
  return SendExact(pkt, size, timeoutMs);
}

// reply may be the same object as pkt, as in UploadImage: the send finishes before the receive
// overwrites it.
bool TAxConn::Request(TCmdPkt* pkt, TCmdPkt* reply) {
  if (!Active() || reply == nullptr) return false;
  if (!SendCmd(pkt, kPktBytes, kTransferMs)) return false;
  return RecvExact(reply, kPktBytes, kTransferMs);
}

bool TAxConn::SendOnly(TCmdPkt& pkt) { return SendCmd(&pkt, kPktBytes, kTransferMs); }

// ---- records -----------------------------------------------------------------

bool TAxConn::GetRecord(TRecordKind kind, void* buf, int32_t chl, bool fromCache) {
  if (buf == nullptr) return false;
  const TRecordInfo& info = RecordInfo(kind);
  uint8_t* cached = RecordInCfg(cfg_, kind);
  // The cache path makes no traffic and needs no connection; it fails only for a kind that has no
  // slot in cfg_.
  if (fromCache) {
    if (cached == nullptr) return false;
    std::memcpy(buf, cached, info.Size);
    return true;
  }
  TCmdPkt req{};
  TCmdPkt reply{};
  if (!BuildRecordGet(kind, chl, req)) return false;
  if (!Request(&req, &reply)) return false;
  // A reply for another command is rejected rather than parsed into buf.
  if (!ReplyEchoes(info.GetCmd, reply)) return false;
  // For recording settings a Result of 0 counts as refusal; the other kinds ignore Result.
  if (kind == TRecordKind::Rec && reply.Result == 0) return false;
  if (!ReadRecord(reply, kind, buf, info.Size)) return false;
  // A fresh read also refreshes the cached copy, so a later fromCache read returns these bytes.
  if (cached != nullptr) std::memcpy(cached, buf, info.Size);
  return true;
}

bool TAxConn::SetRecord(TRecordKind kind, void* buf, int32_t chl) {
  // Only level 3 may write records.
  if (userLevel_ != kLevelAdmin || buf == nullptr) return false;
  const TRecordInfo& info = RecordInfo(kind);
  TCmdPkt req{};
  TCmdPkt reply{};
  if (!BuildRecordSet(kind, buf, info.Size, chl, req)) return false;
  if (!Request(&req, &reply)) return false;
  if (!ReplyEchoes(info.SetCmd, reply)) return false;
  // The device's echo is what it stored, even when it reports Result 0.
  if (!ReadRecord(reply, kind, buf, info.Size)) return false;
  // The cache takes the echoed bytes, so it follows the device even when the return below is
  // false.
  if (uint8_t* cached = RecordInCfg(cfg_, kind)) std::memcpy(cached, buf, info.Size);
  return reply.Result > 0;
}

// Thin wrappers over GetRecord and SetRecord. Only Video, Audio and the Rec setter pass a channel;
// GetRecCfg always asks for channel 0 while SetRecCfg takes one.
bool TAxConn::GetNetCfg(TNetCfg* buf, bool fromCache) { return GetRecord(TRecordKind::Net, buf, 0, fromCache); }
bool TAxConn::SetNetCfg(TNetCfg* buf) { return SetRecord(TRecordKind::Net, buf, 0); }
bool TAxConn::GetWiFiCfg(TWiFiCfg* buf, bool fromCache) { return GetRecord(TRecordKind::WiFi, buf, 0, fromCache); }
bool TAxConn::SetWiFiCfg(TWiFiCfg* buf) { return SetRecord(TRecordKind::WiFi, buf, 0); }
bool TAxConn::GetDevInfo(TDevInfo* buf, bool fromCache) { return GetRecord(TRecordKind::DevInfo, buf, 0, fromCache); }
bool TAxConn::SetDevInfo(TDevInfo* buf) { return SetRecord(TRecordKind::DevInfo, buf, 0); }
bool TAxConn::GetUserCfg(TUserCfg* buf, bool fromCache) { return GetRecord(TRecordKind::User, buf, 0, fromCache); }
bool TAxConn::SetUserCfg(TUserCfg* buf) { return SetRecord(TRecordKind::User, buf, 0); }
bool TAxConn::GetVideoCfg(TVideoCfg* buf, int32_t chl, bool fromCache) {
  return GetRecord(TRecordKind::Video, buf, chl, fromCache);
}
bool TAxConn::SetVideoCfg(TVideoCfg* buf, int32_t chl) { return SetRecord(TRecordKind::Video, buf, chl); }
bool TAxConn::GetAudioCfg(TAudioCfg* buf, int32_t chl, bool fromCache) {
  return GetRecord(TRecordKind::Audio, buf, chl, fromCache);
}
bool TAxConn::SetAudioCfg(TAudioCfg* buf, int32_t chl) { return SetRecord(TRecordKind::Audio, buf, chl); }
bool TAxConn::GetHideAreaCfg(THideAreaCfg* buf, bool fromCache) {
  return GetRecord(TRecordKind::HideArea, buf, 0, fromCache);
}
bool TAxConn::SetHideAreaCfg(THideAreaCfg* buf) { return SetRecord(TRecordKind::HideArea, buf, 0); }
bool TAxConn::GetMDCfg(TMDCfg* buf, bool fromCache) { return GetRecord(TRecordKind::MD, buf, 0, fromCache); }
bool TAxConn::SetMDCfg(TMDCfg* buf) { return SetRecord(TRecordKind::MD, buf, 0); }
bool TAxConn::GetDiDoCfg(TDiDoCfg* buf, bool fromCache) { return GetRecord(TRecordKind::DiDo, buf, 0, fromCache); }
bool TAxConn::SetDiDoCfg(TDiDoCfg* buf) { return SetRecord(TRecordKind::DiDo, buf, 0); }
bool TAxConn::GetAlmCfg(TAlmCfg* buf, bool fromCache) { return GetRecord(TRecordKind::Alm, buf, 0, fromCache); }
bool TAxConn::SetAlmCfg(TAlmCfg* buf) { return SetRecord(TRecordKind::Alm, buf, 0); }
bool TAxConn::GetRs485Cfg(TRs485Cfg* buf, bool fromCache) { return GetRecord(TRecordKind::Rs485, buf, 0, fromCache); }
bool TAxConn::SetRs485Cfg(TRs485Cfg* buf) { return SetRecord(TRecordKind::Rs485, buf, 0); }
bool TAxConn::GetDiskCfg(TDiskCfg* buf, bool fromCache) { return GetRecord(TRecordKind::Disk, buf, 0, fromCache); }
bool TAxConn::SetDiskCfg(TDiskCfg* buf) { return SetRecord(TRecordKind::Disk, buf, 0); }
bool TAxConn::GetRecCfg(TRecCfg* buf, bool fromCache) { return GetRecord(TRecordKind::Rec, buf, 0, fromCache); }
bool TAxConn::SetRecCfg(TRecCfg* buf, int32_t chl) { return SetRecord(TRecordKind::Rec, buf, chl); }
bool TAxConn::GetFTPCfg(TFTPCfg* buf, bool fromCache) { return GetRecord(TRecordKind::FTP, buf, 0, fromCache); }
bool TAxConn::SetFTPCfg(TFTPCfg* buf) { return SetRecord(TRecordKind::FTP, buf, 0); }
bool TAxConn::GetEmailCfg(TEmailCfg* buf, bool fromCache) { return GetRecord(TRecordKind::Email, buf, 0, fromCache); }
bool TAxConn::SetEmailCfg(TEmailCfg* buf) { return SetRecord(TRecordKind::Email, buf, 0); }

// ---- other operations ----------------------------------------------------------

bool TAxConn::GetAllCfg(TDevCfg* buf) {
  if (buf == nullptr || !Active()) return false;
  TCmdPkt req = NewPkt(kCmdGetAllCfg);
  SendOnly(req);  // a lost request shows as a missing block below
  // At most kCfgBlockMaxHeads unit heads are read; heads judged Foreign are skipped, and running
  // out of attempts fails.
  for (int attempt = 0; attempt < kCfgBlockMaxHeads; ++attempt) {
    uint8_t bytes[kUnitHeadSize];
    if (!RecvExact(bytes, static_cast<int>(kUnitHeadSize), kTransferMs)) return false;
    // The attempt number goes to the check, which returns one of three verdicts: the block itself,
    // something else, or failure.
    switch (CheckCfgBlockHead(ReadUnitHead(bytes), attempt)) {
      case TCfgHeadVerdict::Found: {
        // Read into a scratch block so a short read leaves the caller's intact.
        auto block = std::make_unique<TDevCfg>();
        if (!RecvExact(block.get(), static_cast<int>(sizeof(TDevCfg)), kTransferMs)) return false;
        std::memcpy(buf, block.get(), sizeof(TDevCfg));
        return true;
      }
      case TCfgHeadVerdict::Foreign:
        continue;
      case TCfgHeadVerdict::Fail:
        return false;
    }
  }
  return false;
}

bool TAxConn::StartStream(uint32_t mainMask, uint32_t audioMask, uint32_t subMask) {
  TCmdPkt pkt{};
  // No reply is awaited and no level is checked; true only means the packet went out.
  BuildStartStream(mainMask, audioMask, subMask, pkt);
  return SendOnly(pkt);
}

bool TAxConn::ClearAlarm(int32_t chl) {
  if (userLevel_ != kLevelAdmin) return false;
  TCmdPkt req{};
  TCmdPkt reply{};
  // The request carries the PC's local time in seconds.
  BuildClearAlarm(LocalSecondsNow(), chl, req);
  if (!Request(&req, &reply)) return false;
  // Success needs the alarm-cleared echo and a positive Result.
  return ReplyEchoes(kCmdAlarmCleared, reply) && reply.Result > 0;
}

bool TAxConn::SetColors(int32_t chl, uint8_t brightness, uint8_t contrast, uint8_t hue, uint8_t saturation,
                        uint8_t sharpness) {
  if (userLevel_ == kLevelGuest) return false;
  TCmdPkt pkt{};
  BuildColours(chl, brightness, contrast, hue, saturation, sharpness, pkt);
  if (!SendOnly(pkt)) return false;
  // The cached video record takes the new values as soon as the packet is sent, with no
  // confirmation from the device.
  StoreColours(brightness, contrast, hue, saturation, sharpness, cfg_.Video);
  return true;
}

double TAxConn::GetDevTime() {
  TCmdPkt req = NewPkt(kCmdGetTime);
  TCmdPkt reply{};
  // 0.0 also stands for a missing or foreign reply.
  if (!Request(&req, &reply) || !ReplyEchoes(kCmdGetTime, reply)) return 0.0;
  const auto seconds = static_cast<uint32_t>(reply.Result);
  // Result holds device seconds since 1970. Dividing by 86400 gives days, and 25569 is added:
  // second 0 maps to 25569.0, and 129600 seconds (a day and a half) map to 25570.5.
  return static_cast<double>(seconds) / 86400.0 + 25569.0;
}

bool TAxConn::PTZControl(int32_t cmd, uint8_t addr, int32_t speed, int32_t point, int32_t /*protocol*/,
                         int32_t extra) {
  if (userLevel_ == kLevelGuest) return false;
  TCmdPkt pkt{};
  // The protocol argument is not used; addr, speed, point and extra go into the packet.
  BuildPtz(cmd, addr, speed, point, extra, pkt);
  return SendOnly(pkt);
}

bool TAxConn::SerialSend(const void* data, int len) {
  // A negative length is refused before the cast to size_t, which would make it huge; a false from
  // BuildSerial also stops the send.
  if (userLevel_ == kLevelGuest || len < 0) return false;
  TCmdPkt pkt{};
  if (!BuildSerial(data, static_cast<size_t>(len), pkt)) return false;
  return SendOnly(pkt);
}

bool TAxConn::SiteSurvey(TSiteSurveyEntry (&out)[pkt::kSiteSurveyEntries]) {
  TCmdPkt req = NewPkt(kCmdSiteSurvey);
  TCmdPkt reply{};
  if (!SendCmd(&req, kPktBytes, kTransferMs)) return false;
  // The reply waits kSiteSurveyTimeoutMs rather than the usual transfer timeout, and its command
  // code is not compared here, only parsed.
  if (!RecvExact(&reply, kPktBytes, static_cast<uint32_t>(kSiteSurveyTimeoutMs))) return false;
  return ParseSiteSurvey(reply, out);
}

bool TAxConn::GetRfCfg(TRfCfg* buf) {
  if (buf == nullptr) return false;
  TCmdPkt req{};
  TCmdPkt reply{};
  // The RF record bypasses cfg_ in both directions.
  if (!BuildRecordGet(TRecordKind::Rf, 0, req) || !Request(&req, &reply)) return false;
  if (!ReplyEchoes(kCmdGetRfCfg, reply)) return false;
  return ReadRecord(reply, TRecordKind::Rf, buf, sizeof(TRfCfg));
}

bool TAxConn::SetRfCfg(TRfCfg* buf) {
  if (userLevel_ != kLevelAdmin || buf == nullptr) return false;
  TCmdPkt req{};
  TCmdPkt reply{};
  if (!BuildRecordSet(TRecordKind::Rf, buf, sizeof(TRfCfg), 0, req) || !Request(&req, &reply)) return false;
  // Success here is only the echo; Result is not looked at and buf stays as sent.
  return ReplyEchoes(kCmdSetRfCfg, reply);
}

bool TAxConn::SetP2PCfg(TP2PCfg* buf) {
  if (userLevel_ != kLevelAdmin || buf == nullptr) return false;
  TCmdPkt req{};
  TCmdPkt reply{};
  if (!BuildRecordSet(TRecordKind::P2P, buf, sizeof(TP2PCfg), 0, req) || !Request(&req, &reply)) return false;
  // Unlike SetRecord, any Result other than exactly 1 fails before buf or the cache is touched.
  if (!ReplyEchoes(kCmdSetP2PCfg, reply) || reply.Result != 1) return false;
  if (!ReadRecord(reply, TRecordKind::P2P, buf, sizeof(TP2PCfg))) return false;
  cfg_.P2P = *buf;
  return true;
}

bool TAxConn::SwitchLight(int32_t index, bool on) {
  TCmdPkt req{};
  TCmdPkt reply{};
  if (!BuildRfLight(index, on, req)) return false;
  // The reply is read but its content is not checked, and there is no level check.
  return Request(&req, &reply);
}

bool TAxConn::TriggerPanic() {
  TCmdPkt req = NewPkt(kCmdRfPanic);
  TCmdPkt reply{};
  return Request(&req, &reply);
}

bool TAxConn::SetDefault() {
  if (userLevel_ != kLevelAdmin) return false;
  TCmdPkt pkt{};
  BuildFactoryDefault(pkt);
  return SendOnly(pkt);
}

bool TAxConn::Reboot() {
  // Any level but guest; no reply is awaited, so true only means the packet was sent.
  if (userLevel_ == kLevelGuest) return false;
  TCmdPkt pkt = NewPkt(kCmdReboot);
  return SendOnly(pkt);
}

bool TAxConn::UploadImage(const std::string& fileName, uint32_t imageType, const TProgress& progress) {
  // Admin only; a path of kFirmwarePathMax characters or more is refused.
  if (userLevel_ != kLevelAdmin || fileName.size() >= kFirmwarePathMax) return false;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(fileName, ec)) return false;
  const uintmax_t size = std::filesystem::file_size(fileName, ec);
  if (ec || size > 0xFFFFFFFFu) return false;  // the size travels as u32
  // An image type with no remote name is refused before the file is opened.
  if (FirmwareRemoteName(imageType) == nullptr) return false;
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(fileName.c_str(), "rb"));
  if (!file) return false;

  // The CRC comes from the same open file that is sent, over the announced size.
  std::vector<uint8_t> chunk(kUnitHeadSize + kFirmwareChunkMax);
  // One buffer holds the unit head followed by the data, so each chunk can go out in a single
  // SendExact.
  uint8_t* const data = chunk.data() + kUnitHeadSize;
  uint32_t crc = 0;
  uint64_t left = size;
  while (left > 0) {
    const size_t want = left < kFirmwareChunkMax ? static_cast<size_t>(left) : kFirmwareChunkMax;
    const size_t got = std::fread(data, 1, want, file.get());
    // A read of nothing before left reaches 0 ends the loop with left above 0, which fails below.
    if (got == 0) break;
    crc = Crc32(data, got, crc);
    left -= got;
  }
  if (left != 0) return false;  // the file shrank while being read
  // Back to the start, so the bytes sent are the ones the CRC covered.
  std::rewind(file.get());

  TCmdPkt pkt{};
  if (!BuildFirmwareBegin(imageType, static_cast<uint32_t>(size), fileName, crc, pkt)) return false;
  // The begin packet's reply overwrites pkt, and BuildFirmwareEnd later builds from it.
  if (!Request(&pkt, &pkt)) return false;
  // Only Result 1 lets the transfer start.
  if (pkt.Result != 1) return false;

  // Never more than announced, even if the file grew meanwhile.
  uint64_t sent = 0;
  while (sent < size) {
    const uint64_t rest = size - sent;
    // A file of 2.5 chunk sizes goes out as two full chunks and one half chunk, and the loop ends
    // with sent equal to size.
    const size_t want = rest < kFirmwareChunkMax ? static_cast<size_t>(rest) : kFirmwareChunkMax;
    const size_t n = std::fread(data, 1, want, file.get());
    // A short read or a failed send ends the loop early; the end packet below is sent either way.
    if (n == 0) break;
    uint8_t head[kUnitHeadSize];
    WriteFirmwareChunkHead(n, head);
    std::memcpy(chunk.data(), head, kUnitHeadSize);
    // Head and bytes in one transfer: a lone 8-byte head would wait for the
    // device's delayed acknowledgement before the bytes could follow.
    if (!SendExact(chunk.data(), static_cast<int>(kUnitHeadSize + n), 2 * kTransferMs)) break;
    sent += n;
    // Progress is reported after each chunk with the running and the total byte count.
    if (progress) progress(sent, size);
  }

  TCmdPkt end{};
  BuildFirmwareEnd(pkt, end);
  // The return value is that of the end packet alone.
  return SendExact(&end, kPktBytes, kTransferMs);
}
