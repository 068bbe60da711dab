// Exports of the live player that open windows of the library: the remote
// recording search (with its playback window) and the device configuration,
// which is not part of the library yet and answers false without effect.
#include <QApplication>

#include "NetApiGuard.h"
#include "SdkLang.h"
#include "SdkWindowGuard.h"
#include "class_FRemoteRecSearchDlg.h"

extern "C" {

VZSDK_API vzBool vzNet_ShowDeviceConfig(vzNetHandle Handle, int32_t LangIndex, vzBool Flag) {
  (void)LangIndex;
  (void)Flag;
  return vz::api::GuardBool("vzNet_ShowDeviceConfig", Handle, [](TAxPlay& p) {
    constexpr int32_t kAdministrator = 3;
    if (p.UserLevel() != kAdministrator) return false;
    return false;  // no configuration window to show
  });
}

VZSDK_API vzBool vzNet_SearchPlay(const char* DevAddr, int32_t DataPort, const char* UserName, const char* Password,
                                  const char* Reserved1, const char* Reserved2, int32_t LangIndex, int32_t WebPort) {
  (void)Reserved1;
  (void)Reserved2;
  try {
    if (!vzsdk::SdkWindowAllowed("vzNet_SearchPlay")) return 0;
    vz::TRemoteTarget target;
    target.Host = vz::api::Text(DevAddr);
    target.DataPort = DataPort;
    target.UserName = vz::api::Text(UserName);
    target.Password = vz::api::Text(Password);
    target.WebPort = WebPort;
    vzsdk::SdkSelectLanguage(LangIndex);
    vzsdk::TFRemoteRecSearchDlg dialog;
    dialog.setWindowIcon(QApplication::windowIcon());  // the host program's icon
    dialog.SetTarget(target);
    vzsdk::RunModal(dialog);
    return 1;
  } catch (...) {
    try {
      vz::WriteLogF("%s except", "vzNet_SearchPlay");
    } catch (...) {
    }
    return 0;
  }
}

}  // extern "C"
