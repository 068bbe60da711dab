// Exports of the live player that open windows of the library: the remote
// recording search (with its playback window) and the device configuration.
#include <QApplication>
#include <QWidget>

#include "NetApiGuard.h"
#include "SdkLang.h"
#include "SdkWindowGuard.h"
#include "class_FDevSetupDlg.h"
#include "class_FRemoteRecSearchDlg.h"
#include "vz_fieldrules.h"

extern "C" {

VZSDK_API vzBool vzNet_ShowDeviceConfig(vzNetHandle Handle, int32_t LangIndex, vzBool Flag) {
  (void)Flag;
  return vz::api::GuardBool("vzNet_ShowDeviceConfig", Handle, [LangIndex](TAxPlay& p) {
    constexpr int32_t kAdministrator = 3;
    if (p.UserLevel() != kAdministrator) return false;
    if (!vzsdk::SdkWindowAllowed("vzNet_ShowDeviceConfig")) return false;
    vzsdk::SdkSelectLanguage(LangIndex);
    // Devices before "V2.116" are configured on the main stream without
    // equal scaling; both settings come back when the dialog closes.
    const bool old = vz::SoftVerBelow(p.Cfg().DevInfo, "V2.116");
    const bool scaling = p.ImgEqualScaling();
    const int32_t stream = p.DisplayStreamType();
    if (old) {
      p.SetImgEqualScaling(false);
      p.SetDisplayStreamType(0);
    }
    {
      vzsdk::TFDevSetupDlg dialog(p);
      dialog.setWindowIcon(QApplication::windowIcon());  // the host program's icon
      p.SetOnStatus([&dialog](TAxPlay&, const uint8_t* body, uint32_t length) { dialog.StatusReport(body, length); });
      p.SetOnAudioRaw([&dialog](TAxPlay&, const uint8_t* pcm, uint32_t length) { dialog.AudioReport(pcm, length); });
      vzsdk::RunModal(dialog);
      // The setters return once a hook in progress has finished: nothing
      // reaches the dialog after this.
      p.SetOnStatus(nullptr);
      p.SetOnAudioRaw(nullptr);
      p.SetCfg(dialog.Copies().Dev);
    }
    if (old) {
      p.SetDisplayStreamType(stream);
      if (scaling) p.SetImgEqualScaling(true);
      for (vz::TDspInfo* d : p.DspList()) {
        if (QWidget* w = QWidget::find(static_cast<WId>(d->DspHandle))) w->update();
      }
    }
    return true;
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
