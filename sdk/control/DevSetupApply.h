#pragma once
// What each page of the device configuration dialog sends when its apply
// button is pressed, without any window: the exchanges with the player's
// set operations, in their order, and the bookkeeping of the two copies of
// the configuration.
//
// The dialog keeps two TDevCfg copies: Dev, the configuration as the device
// last confirmed it, and Edit, which the pages' controls write into. A set
// sends the Edit record; only when the device accepted it does the record
// (as the device echoed it) go into Dev. A refused or timed-out set leaves
// both copies as they were, so the page can be applied again.
//
// Every function blocks on the device (the dialog runs them on its worker)
// and touches nothing but its arguments.
#include <cstdint>
#include <functional>
#include <string>

#include "vz_records.h"

namespace vz {
class IPlay;
}

namespace vzsdk {

struct TDevSetupCopies {
  vz::TDevCfg Dev{};
  vz::TDevCfg Edit{};
};

// Pages 0 and 2: TDevInfo, then TNetCfg. The device name also becomes the
// channel's OSD title in Dev. True only when both sets succeeded.
bool ApplyDevInfoNet(vz::IPlay& play, TDevSetupCopies& c);
// Page 1: the Edit account list.
bool ApplyUsers(vz::IPlay& play, TDevSetupCopies& c);
// Page 3: the Edit Wi-Fi record.
bool ApplyWiFi(vz::IPlay& play, TDevSetupCopies& c);
// Page 4: the device clock, as a date-time; years outside 1971 ... 2036
// fail without sending.
bool ApplyTime(vz::IPlay& play, double dateTime);
// Pages 15, 16: the Edit FTP or e-mail record.
bool ApplyFtp(vz::IPlay& play, TDevSetupCopies& c);
bool ApplyEmail(vz::IPlay& play, TDevSetupCopies& c);
// Page 17: raw command 62 with the Edit record; success needs command 62
// and result 1 in the reply, whose record then becomes Dev's.
bool ApplyP2P(vz::IPlay& play, TDevSetupCopies& c);
// Page 18: the timed-reboot fields go with the Edit TDevInfo.
bool ApplyTimedReboot(vz::IPlay& play, TDevSetupCopies& c);

// Page 5: the Edit video record once per channel; a channel whose OSD
// positions lie off the picture is not sent. The title also becomes Dev's
// device name. True when the last channel succeeded.
bool ApplyVideo(vz::IPlay& play, TDevSetupCopies& c);
// Page 6: per audio channel the Edit audio record, and after each accepted
// one the Edit alarm record. True when the last channel's sets succeeded.
bool ApplyAudio(vz::IPlay& play, TDevSetupCopies& c);
// Page 7: the Edit privacy record once per video channel.
bool ApplyHideArea(vz::IPlay& play, TDevSetupCopies& c);
// Page 9: TMDCfg; then the motion entry's actions (preset cleared) and, when
// it records on alarm and the recording mode is not 3, the recording record
// with mode 3; then TAlmCfg. A refused TMDCfg sends nothing else.
bool ApplyMD(vz::IPlay& play, TDevSetupCopies& c, bool record, bool alarmOut, bool ftp, bool email);
// Page 10: TDiDoCfg; then the input entry, the same recording rule, TAlmCfg.
bool ApplyDiDo(vz::IPlay& play, TDevSetupCopies& c, bool record, bool alarmOut, int preset, bool ftp,
               bool email);
// Page 12: the Edit serial record.
bool ApplyRs485(vz::IPlay& play, TDevSetupCopies& c);
// Page 14: the Edit recording record once per video channel.
bool ApplyRec(vz::IPlay& play, TDevSetupCopies& c);

// The first action entry of that kind; entry 0 when none.
int AlarmEntryOf(const vz::TAlmCfg& alm, int type);
// Alarm entry 2 carries the sound-triggered alarm's actions.
constexpr int kSoundAlarmEntry = 2;

// Wireless sensors (page 8): raw command 64 reads the record (true and rf
// filled only when the reply carries 64), 65 writes it (true when the reply
// carries 65), 66 switches a light, 67 raises the panic alarm.
bool ReadRf(vz::IPlay& play, vz::TRfCfg& rf);
bool WriteRf(vz::IPlay& play, const vz::TRfCfg& rf);
bool SwitchRfLight(vz::IPlay& play, int light, bool on);
bool RfPanic(vz::IPlay& play);

// Site survey: raw command 36, reply within 15000 ms; the whole reply
// packet (empty when the exchange failed).
std::string SiteSurvey(vz::IPlay& play);

// Firmware upload: the file's first four bytes pick the image type
// (CheckFirmwareImage); the player's upload runs with it.
enum class TUpgradeResult { Succeeded, Failed, NoFile, UnknownImage, ModelRefuses };
TUpgradeResult UpgradeFirmware(vz::IPlay& play, const std::string& file, const std::string& model,
                               const std::function<void(uint64_t, uint64_t)>& progress);

}  // namespace vzsdk
