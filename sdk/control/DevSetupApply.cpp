/*
 * Pushes the edited configuration copies in TDevSetupCopies to a device through IPlay and keeps
 * the Dev copies in step with what the device accepted. Most pages go through SetRecord, which
 * sends a copy of the Edit record and stores the echo in Dev only on success. P2P, RF and site
 * survey use RawExchange, a bare command packet whose reply must echo the command. Alarm pages
 * first send their own record, then rewrite their entry in Edit.Alm and send the whole alarm
 * record, switching recording to mode 3 when recording on alarm is asked. Firmware upgrade checks
 * the image header before uploading.
 */
#include "DevSetupApply.h"

#include <cstring>
#include <fstream>

#include "DevSetupRules.h"
#include "SdkTime.h"
#include "class_IPlay.h"
#include "vz_fieldrules.h"
#include "vz_fields.h"
#include "vz_protocol.h"
#include "vz_values.h"

namespace vzsdk {

namespace {

constexpr uint32_t kRawTimeoutMs = 3000;

// Sends a copy of the Edit record; on success the device's echo goes into Dev.
template <typename Rec, typename Set>
bool SetRecord(const Rec& edit, Rec& dev, Set&& set) {
  // Working on a copy keeps the Edit record as the user left it, whatever set writes into it; Dev
  // changes only when set reports success.
  Rec sent = edit;
  if (!set(&sent)) return false;
  dev = sent;
  return true;
}

// A raw exchange of one command packet whose record sits at +24.
bool RawExchange(vz::IPlay& play, uint32_t cmd, const void* record, std::size_t size, uint32_t timeoutMs,
                 vz::TCmdPkt& reply) {
  vz::TCmdPkt req{};
  req.Head.Marker1 = vz::kMarkerPacket;
  req.Head.Length = vz::kPktLength;
  req.Head.Marker2 = vz::kMarkerPacket;
  req.Head.Cmd = cmd;
  // The payload stays zeroed when no record is given or when the record is larger than the
  // payload.
  if (record != nullptr && size <= vz::kPktPayloadSize) std::memcpy(req.Payload, record, size);
  // The reply is cleared first so it holds nothing from before this exchange.
  reply = vz::TCmdPkt{};
  if (!play.RequestRaw(&req, sizeof req, timeoutMs, sizeof reply, &reply)) return false;
  // A reply carrying another command counts as failure.
  return reply.Head.Cmd == cmd;
}

// The recording rule of the alarm pages: recording on alarm needs mode 3.
void RecordOnAlarmMode(vz::IPlay& play, TDevSetupCopies& c) {
  // When the mode is already 3, nothing is sent; the outcome of the send does not change the
  // caller's result.
  if (c.Edit.Rec.Mode == 3) return;
  c.Edit.Rec.Mode = 3;
  SetRecord(c.Edit.Rec, c.Dev.Rec, [&](vz::TRecCfg* r) { return play.SetRecCfg(r, 0); });
}

}  // namespace

int AlarmEntryOf(const vz::TAlmCfg& alm, int type) {
  for (int k = 0; k < static_cast<int>(std::size(alm.Actions)); ++k) {
    // The first entry of a matching type wins; with none, entry 0 is answered, so callers then
    // edit entry 0.
    if (alm.Actions[k].Type == type) return k;
  }
  return 0;
}

bool ApplyDevInfoNet(vz::IPlay& play, TDevSetupCopies& c) {
  const bool info = SetRecord(c.Edit.DevInfo, c.Dev.DevInfo, [&](vz::TDevInfo* r) { return play.SetDevInfo(r); });
  // Only the Dev video title follows the new device name. The network record is still sent when
  // the info send fails, and both sends must succeed.
  if (info) vz::SetStrField(c.Dev.Video.OsdTitle, vz::GetStrField(c.Dev.DevInfo.DevName));
  const bool net = SetRecord(c.Edit.Net, c.Dev.Net, [&](vz::TNetCfg* r) { return play.SetNetCfg(r); });
  return info && net;
}

bool ApplyUsers(vz::IPlay& play, TDevSetupCopies& c) {
  return SetRecord(c.Edit.User, c.Dev.User, [&](vz::TUserCfg* r) { return play.SetUserCfg(r); });
}

bool ApplyWiFi(vz::IPlay& play, TDevSetupCopies& c) {
  return SetRecord(c.Edit.WiFi, c.Dev.WiFi, [&](vz::TWiFiCfg* r) { return play.SetWiFiCfg(r); });
}

bool ApplyTime(vz::IPlay& play, double dateTime) {
  vz::DateTimeParts parts;
  // Dates that do not decode, or whose year DeviceYearOk rejects, never reach the device.
  if (!vz::DecodeDateTime(dateTime, parts) || !DeviceYearOk(parts.year)) return false;
  return play.SetDevTime(dateTime);
}

bool ApplyFtp(vz::IPlay& play, TDevSetupCopies& c) {
  return SetRecord(c.Edit.FTP, c.Dev.FTP, [&](vz::TFTPCfg* r) { return play.SetFTPCfg(r); });
}

bool ApplyEmail(vz::IPlay& play, TDevSetupCopies& c) {
  return SetRecord(c.Edit.Email, c.Dev.Email, [&](vz::TEmailCfg* r) { return play.SetEmailCfg(r); });
}

bool ApplyP2P(vz::IPlay& play, TDevSetupCopies& c) {
  vz::TCmdPkt reply;
  if (!RawExchange(play, vz::kCmdSetP2PCfg, &c.Edit.P2P, sizeof c.Edit.P2P, kRawTimeoutMs, reply)) return false;
  // Besides echoing the command, the device must report Result 1 before its payload replaces
  // Dev.P2P.
  if (reply.Result != 1) return false;
  std::memcpy(&c.Dev.P2P, reply.Payload, sizeof c.Dev.P2P);
  return true;
}

bool ApplyTimedReboot(vz::IPlay& play, TDevSetupCopies& c) {
  return SetRecord(c.Edit.DevInfo, c.Dev.DevInfo, [&](vz::TDevInfo* r) { return play.SetDevInfo(r); });
}

bool ApplyVideo(vz::IPlay& play, TDevSetupCopies& c) {
  const vz::TVideoCfg& v = c.Edit.Video;
  // All three OSD items must fit the frame size; if any does not, no channel is sent and the
  // result is false.
  const bool placed = vz::OsdPositionValid(v.OsdTitleItem.X, v.OsdTitleItem.Y, v.Width, v.Height) &&
                      vz::OsdPositionValid(v.OsdTimeItem.X, v.OsdTimeItem.Y, v.Width, v.Height) &&
                      vz::OsdPositionValid(v.OsdRateItem.X, v.OsdRateItem.Y, v.Width, v.Height);
  bool ok = false;
  for (int chl = 0; chl < VideoChannelCount(c.Dev.DevInfo); ++chl) {
    // Every channel receives the same Edit record. Only the last channel's outcome is answered,
    // and zero channels answer false.
    ok = placed && SetRecord(c.Edit.Video, c.Dev.Video, [&](vz::TVideoCfg* r) { return play.SetVideoCfg(r, chl); });
    // The device name takes at most the first 19 characters of the echoed title.
    if (ok) vz::SetStrField(c.Dev.DevInfo.DevName, vz::GetStrField(c.Dev.Video.OsdTitle).substr(0, 19));
  }
  return ok;
}

bool ApplyAudio(vz::IPlay& play, TDevSetupCopies& c) {
  bool ok = false;
  for (int chl = 0; chl < AudioChannelCount(c.Dev.DevInfo); ++chl) {
    ok = SetRecord(c.Edit.Audio, c.Dev.Audio, [&](vz::TAudioCfg* r) { return play.SetAudioCfg(r, chl); });
    // The alarm record is sent again after each successful audio send.
    if (ok) ok = SetRecord(c.Edit.Alm, c.Dev.Alm, [&](vz::TAlmCfg* r) { return play.SetAlmCfg(r); });
  }
  return ok;
}

bool ApplyHideArea(vz::IPlay& play, TDevSetupCopies& c) {
  bool ok = false;
  for (int chl = 0; chl < VideoChannelCount(c.Dev.DevInfo); ++chl) {
    ok = SetRecord(c.Edit.HideArea, c.Dev.HideArea, [&](vz::THideAreaCfg* r) { return play.SetHideAreaCfg(r); });
  }
  return ok;
}

bool ApplyMD(vz::IPlay& play, TDevSetupCopies& c, bool record, bool alarmOut, bool ftp, bool email) {
  if (!SetRecord(c.Edit.MD, c.Dev.MD, [&](vz::TMDCfg* r) { return play.SetMDCfg(r); })) return false;
  vz::TAlmAction& a = c.Edit.Alm.Actions[AlarmEntryOf(c.Edit.Alm, vz::Alm_MotionDetection)];
  a.Record = record ? 1 : 0;
  a.AlarmOut = alarmOut ? 1 : 0;
  a.FtpSnapshot = ftp ? 1 : 0;
  a.Email = email ? 1 : 0;
  // Motion alarms never move to a preset, so any preset held in the entry is cleared.
  a.PtzPreset = 0;
  if (record) RecordOnAlarmMode(play, c);
  return SetRecord(c.Edit.Alm, c.Dev.Alm, [&](vz::TAlmCfg* r) { return play.SetAlmCfg(r); });
}

bool ApplyDiDo(vz::IPlay& play, TDevSetupCopies& c, bool record, bool alarmOut, int preset, bool ftp,
               bool email) {
  if (!SetRecord(c.Edit.DiDo, c.Dev.DiDo, [&](vz::TDiDoCfg* r) { return play.SetDiDoCfg(r); })) return false;
  vz::TAlmAction& a = c.Edit.Alm.Actions[AlarmEntryOf(c.Edit.Alm, vz::Alm_DigitalInput)];
  a.Record = record ? 1 : 0;
  a.AlarmOut = alarmOut ? 1 : 0;
  // A preset outside 0 ... 128 is stored as 0.
  a.PtzPreset = static_cast<uint8_t>(preset >= 0 && preset <= 128 ? preset : 0);
  a.FtpSnapshot = ftp ? 1 : 0;
  a.Email = email ? 1 : 0;
  if (record) RecordOnAlarmMode(play, c);
  return SetRecord(c.Edit.Alm, c.Dev.Alm, [&](vz::TAlmCfg* r) { return play.SetAlmCfg(r); });
}

bool ApplyRs485(vz::IPlay& play, TDevSetupCopies& c) {
  return SetRecord(c.Edit.Rs485, c.Dev.Rs485, [&](vz::TRs485Cfg* r) { return play.SetRs485Cfg(r); });
}

bool ApplyRec(vz::IPlay& play, TDevSetupCopies& c) {
  bool ok = false;
  for (int chl = 0; chl < VideoChannelCount(c.Dev.DevInfo); ++chl) {
    ok = SetRecord(c.Edit.Rec, c.Dev.Rec, [&](vz::TRecCfg* r) { return play.SetRecCfg(r, chl); });
  }
  return ok;
}

bool ReadRf(vz::IPlay& play, vz::TRfCfg& rf) {
  vz::TCmdPkt reply;
  if (!RawExchange(play, vz::kCmdGetRfCfg, nullptr, 0, kRawTimeoutMs, reply)) return false;
  // rf changes only after a successful exchange.
  std::memcpy(&rf, reply.Payload, sizeof rf);
  return true;
}

bool WriteRf(vz::IPlay& play, const vz::TRfCfg& rf) {
  vz::TCmdPkt reply;
  return RawExchange(play, vz::kCmdSetRfCfg, &rf, sizeof rf, kRawTimeoutMs, reply);
}

bool SwitchRfLight(vz::IPlay& play, int light, bool on) {
  // The payload is two 32-bit integers: the light number, then 1 for on or 0 for off.
  const int32_t body[2] = {light, on ? 1 : 0};
  vz::TCmdPkt reply;
  return RawExchange(play, vz::kCmdRfLight, body, sizeof body, kRawTimeoutMs, reply);
}

bool RfPanic(vz::IPlay& play) {
  vz::TCmdPkt reply;
  return RawExchange(play, vz::kCmdRfPanic, nullptr, 0, kRawTimeoutMs, reply);
}

std::string SiteSurvey(vz::IPlay& play) {
  vz::TCmdPkt reply;
  if (!RawExchange(play, vz::kCmdSiteSurvey, nullptr, 0, vz::kSiteSurveyTimeoutMs, reply)) return {};
  // The whole reply packet, header included, is returned as bytes; the result is empty on failure.
  return std::string(reinterpret_cast<const char*>(&reply), sizeof reply);
}

TUpgradeResult UpgradeFirmware(vz::IPlay& play, const std::string& file, const std::string& model,
                               const std::function<void(uint64_t, uint64_t)>& progress) {
  uint8_t head[4] = {};
  {
    std::ifstream in(file, std::ios::binary);
    // A file shorter than four bytes also counts as NoFile.
    if (!in || !in.read(reinterpret_cast<char*>(head), sizeof head)) return TUpgradeResult::NoFile;
  }
  // The first four bytes are read as a little-endian word. The top byte is widened to uint32_t
  // before the shift by 24 so it never reaches the int sign bit.
  const uint32_t magic = head[0] | (head[1] << 8) | (head[2] << 16) | (static_cast<uint32_t>(head[3]) << 24);
  uint32_t type = 0;
  switch (CheckFirmwareImage(magic, model, &type)) {
    case icUnknownImage: return TUpgradeResult::UnknownImage;
    case icModelRefuses: return TUpgradeResult::ModelRefuses;
    case icAccepted: break;
  }
  // The type chosen by CheckFirmwareImage goes to the upload, and progress is passed through
  // unchanged.
  return play.UploadImage(file, type, progress) ? TUpgradeResult::Succeeded : TUpgradeResult::Failed;
}

}  // namespace vzsdk
