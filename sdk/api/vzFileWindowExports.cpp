// vzFile_PlayFile: the library's own file player window, modal.
#include "LogWriter.h"
#include "PlayFileLogic.h"
#include "SdkLang.h"
#include "SdkWindowGuard.h"
#include "class_FPlayFileDlg.h"
#include "vzSDK.h"

extern "C" {

VZSDK_API vzBool vzFile_PlayFile(const char* FileNames, vzBool QueuePlay, vzBool AutoPlay, int32_t LangIndex,
                                 vzBool TopMost, vzBool EqualScaling, vzBool Restricted) {
  // The guard runs before any widget is built. Per the header, it makes the call return 0 with a
  // log line when there is no Qt Widgets application or the caller is off its thread.
  if (!vzsdk::SdkWindowAllowed("vzFile_PlayFile")) return 0;
  try {
    // The language is chosen before the dialog is constructed, so it is already in effect while
    // the dialog builds itself.
    vzsdk::SdkSelectLanguage(LangIndex);
    vzsdk::TFPlayFileDlg dlg;
    // The window flags are set before the dialog is shown by RunModal.
    if (TopMost != 0) dlg.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    dlg.SetPlayStyle(QueuePlay != 0 ? vzsdk::TFPlayFileDlg::QueuePlay : vzsdk::TFPlayFileDlg::SynchPlay);
    dlg.SetAutoPlay(AutoPlay != 0);
    dlg.SetEqualScaling(EqualScaling != 0);
    dlg.SetRestricted(Restricted != 0);
    const QStringList names =
        vzsdk::SplitFileNames(FileNames != nullptr ? QString::fromUtf8(FileNames) : QString());
    if (!names.isEmpty()) dlg.OpenFiles(names);
    // This blocks until the window closes. The dialog is local, so it is destroyed on return.
    vzsdk::RunModal(dlg);
    return 1;
  } catch (...) {
    vz::WriteLog("vzFile_PlayFile except");
    return 0;
  }
}

}  // extern "C"
