// TIAxPlay: the file player's methods (AxFile_) and the properties that
// describe the library and the form.
#include <dlfcn.h>

#include <QFileInfo>
#include <QPalette>
#include <algorithm>

#include "LangForm.h"
#include "LangMgr.h"
#include "SdkLang.h"
#include "SplitWindowEx.h"
#include "VersionInfo.h"
#include "class_IAxPlay.h"

namespace vzsdk {

namespace {

// The file that holds this code: the SDK library (or a program linking it
// statically).
QString LibraryFile() {
  // dladdr looks up the loaded object that contains TIAxPlay::LiveCount. If the lookup fails or
  // has no file name, the result is an empty string, and every caller in this file treats empty as
  // "unknown".
  Dl_info info{};
  if (dladdr(reinterpret_cast<const void*>(&TIAxPlay::LiveCount), &info) == 0 || info.dli_fname == nullptr) return {};
  // canonicalFilePath resolves symlinks and relative parts, and it yields an empty string if the
  // file no longer exists.
  return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).canonicalFilePath();
}

}  // namespace

QString TIAxPlay::GetOcxSetupPath() const {
  const QString file = LibraryFile();
  // Returns the library's directory with a trailing slash, e.g. "/opt/vz/lib/libsdk.so" gives
  // "/opt/vz/lib/". It returns empty when the library path cannot be found.
  return file.isEmpty() ? QString() : QFileInfo(file).absolutePath() + QLatin1Char('/');
}

QString TIAxPlay::GetFileVersion() const { return QString::fromStdString(vz::FileVersionOf(LibraryFile().toStdString())); }

QString TIAxPlay::GetSoftVersion() const {
  return QString::fromStdString(vz::ProductVersionOf(LibraryFile().toStdString()));
}

int TIAxPlay::GetLanguages() const { return SdkLangMgr().CurrentID(); }

void TIAxPlay::SetLanguages(int index) { SdkSelectLanguage(index); }

QString TIAxPlay::GetLanguageText(const QString& Section, const QString& Ident) {
  return LanguageForm->ReadValue(Section, Ident);
}

bool TIAxPlay::GetFullScreen() const { return sw->FullScreenShowing(); }
void TIAxPlay::SetFullScreen(bool on) { sw->SetFullScreen(on); }

int TIAxPlay::GetColor() const {
  const QColor c = PnlPlay->palette().color(QPalette::Window);
  // Packs the panel colour as 0x00BBGGRR, with red in the low byte. For example, red 0x11, green
  // 0x22 and blue 0x33 give 0x332211. SetColor reads the same layout back through ColorFromBgr.
  return c.red() | (c.green() << 8) | (c.blue() << 16);
}

void TIAxPlay::SetColor(int bgr) {
  QPalette p = PnlPlay->palette();
  p.setColor(QPalette::Window, TSplitWindowEx::ColorFromBgr(static_cast<unsigned>(bgr)));
  PnlPlay->setPalette(p);
}

bool TIAxPlay::AxFile_Open(const QString& FileName, qulonglong MsgHandle) {
  // Any open file's callbacks, display records and handle are released before the new open. The
  // false that Close returns when nothing is open is ignored.
  AxFile_Close();  // one file player at a time
  vzFileHandle h = nullptr;
  // On failure file_ stays null, because the Close above cleared it.
  if (vzFile_Open(FileName.toStdString().c_str(), &h) == 0 || h == nullptr) return false;
  file_ = h;
  vzFile_SetCallBack(file_, &TIAxPlay::FileVideo, &TIAxPlay::FileAudio, &TIAxPlay::FileDraw, this,
                     static_cast<uintptr_t>(MsgHandle));
  // The main display target is refreshed, then registered as channel 0. AxFile_Close removes this
  // same fileTarget_ record.
  SyncTargets();
  fileTarget_.Channel = 0;
  vzFile_AddDspInfo(file_, &fileTarget_);
  return true;
}

bool TIAxPlay::AxFile_PlayCtrl(int PlayCtrl, int Speed, int Pos) {
  return file_ != nullptr && vzFile_PlayCtrl(file_, PlayCtrl, Speed, static_cast<uint32_t>(Pos)) != 0;
}

int TIAxPlay::AxFile_GetPlayState() { return file_ != nullptr ? vzFile_GetPlayState(file_) : 0; }

bool TIAxPlay::AxFile_Close() {
  if (file_ == nullptr) return false;
  // Callbacks are detached first, so none reaches this object while the display records are
  // removed and the handle is closed.
  vzFile_SetCallBack(file_, nullptr, nullptr, nullptr, nullptr, 0);
  vzFile_DelDspInfo(file_, &fileTarget_);
  fileDsp_.ForEach([this](vzDspInfo& d) { vzFile_DelDspInfo(file_, &d); });
  const bool ok = vzFile_Close(file_) != 0;
  // file_ is cleared and the host records are dropped even if the close reports failure.
  file_ = nullptr;
  fileDsp_.Clear();
  sw->RefreshItem(0);
  return ok;
}

bool TIAxPlay::AxFile_AudioMute(bool Value) { return file_ != nullptr && vzFile_AudioMute(file_, Value ? 1 : 0) != 0; }

bool TIAxPlay::AxFile_AddDspInfo(qulonglong PInfo) {
  vzDspInfo rec{};
  if (file_ == nullptr || !TOwnedDsp::ReadHost(PInfo, &rec)) return false;
  bool added = false;
  vzDspInfo* own = fileDsp_.Put(rec, &added);
  // Returns true both for a newly registered record and for a duplicate that was already held,
  // which is not registered a second time. Only a new record that the player rejects is erased
  // again.
  if (!added || vzFile_AddDspInfo(file_, own) != 0) return true;
  fileDsp_.Erase(own);
  return false;
}

bool TIAxPlay::AxFile_DelDspInfo(qulonglong PInfo) {
  vzDspInfo rec{};
  if (file_ == nullptr || !TOwnedDsp::ReadHost(PInfo, &rec)) return false;
  // The record read from the host address is matched against the copies held in fileDsp_.
  vzDspInfo* own = fileDsp_.Find(rec);
  if (own == nullptr) return false;
  vzFile_DelDspInfo(file_, own);
  fileDsp_.Erase(own);
  return true;
}

bool TIAxPlay::AxFile_PlayFile(const QString& FileName) {
  // Plays the file independently of file_, in the current SDK language.
  return vzFile_PlayFile(FileName.toStdString().c_str(), 0, 1, GetLanguages(), 0, 1, 0) != 0;
}

}  // namespace vzsdk
