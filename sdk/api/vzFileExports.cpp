// Exports of the record-file family: thin guards around TFilePlay.
#include <QCoreApplication>
#include <QImage>
#include <QThread>
#include <memory>
#include <string>

#include "AppPaths.h"
#include "FileUtils.h"
#include "LogWriter.h"
#include "RecFileCut.h"
#include "SnapshotFile.h"
#include "FileHandle.h"
#include "vzSDK.h"

namespace {

// Every export below resolves its handle through this helper and treats a null result as a bad
// handle, answering 0.
vz::TFilePlay* Play(vzFileHandle h) { return vz::FilePlayOf(h); }

// This is the per-frame hook that vzFile_SaveAs hands to CutRecFile. It pumps events only when
// called on the application's own thread, so a cut run on the GUI thread keeps the UI responsive.
// On a worker thread, or with no application object, it does nothing.
void PumpIfGuiThread() {
  QCoreApplication* app = QCoreApplication::instance();
  if (app != nullptr && QThread::currentThread() == app->thread()) QCoreApplication::processEvents();
}

// The caller's FileName wins. Only a null FileName makes a generated name from the folder, channel
// and extension.
std::string SnapshotTarget(const char* fileName, const std::string& folder, int32_t chl, const char* ext) {
  if (fileName != nullptr) return fileName;
  return vz::SnapshotFileName(folder, chl, ext);
}

}  // namespace

extern "C" {

VZSDK_API vzBool vzFile_Open(const char* FileName, vzFileHandle* Handle) {
  // Handle is checked first because *Handle is cleared before anything else. A null FileName
  // therefore still leaves the caller with a null *Handle and an answer of 0.
  if (Handle == nullptr) return 0;
  *Handle = nullptr;
  if (FileName == nullptr) return 0;
  try {
    // An empty result means the file could not be opened. The header names a missing file and one
    // of 256 bytes or less. This gives 0 with *Handle left null.
    auto play = vz::TFilePlay::Open(FileName);
    if (!play) return 0;
    *Handle = new vzFilePlayer{std::move(play)};
    return 1;
  } catch (...) {
    vz::WriteLogF("vzFile_Open except:%s", FileName);
    return 0;
  }
}

VZSDK_API vzBool vzFile_SetCallBack(vzFileHandle Handle, vzFileDataCallback VideoCallback,
                                    vzFileDataCallback AudioCallback, vzFileDrawCallback DrawCallback,
                                    void* UserData, uintptr_t MsgWindow) {
  vz::TFilePlay* p = Play(Handle);
  if (p == nullptr) return 0;
  // The three callbacks, UserData and the message window are replaced together in one call; null
  // entries mean none.
  p->SetCallbacks({VideoCallback, AudioCallback, DrawCallback, UserData, MsgWindow});
  return 1;
}

VZSDK_API vzBool vzFile_PlayCtrl(vzFileHandle Handle, int32_t PlayState, int32_t Speed, uint32_t DragPos) {
  vz::TFilePlay* p = Play(Handle);
  if (p == nullptr) return 0;
  p->PlayCtrl(PlayState, Speed, DragPos);
  return 1;
}

VZSDK_API int32_t vzFile_GetPlayState(vzFileHandle Handle) {
  vz::TFilePlay* p = Play(Handle);
  // 0 equals PS_None, so a bad handle reads as idle.
  return p != nullptr ? p->PlayState() : 0;
}

VZSDK_API vzBool vzFile_AddDspInfo(vzFileHandle Handle, const void* DspInfo) {
  vz::TFilePlay* p = Play(Handle);
  try {
    // The && short-circuits, so a null player answers 0 without calling AddDspInfo.
    return p != nullptr && p->AddDspInfo(DspInfo) ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

VZSDK_API vzBool vzFile_DelDspInfo(vzFileHandle Handle, const void* DspInfo) {
  vz::TFilePlay* p = Play(Handle);
  try {
    return p != nullptr && p->DelDspInfo(DspInfo) ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

VZSDK_API vzBool vzFile_ImgEqualScaling(vzFileHandle Handle, vzBool Flag) {
  vz::TFilePlay* p = Play(Handle);
  if (p == nullptr) return 0;
  p->SetEqualScaling(Flag != 0);
  return 1;
}

VZSDK_API vzBool vzFile_AudioMute(vzFileHandle Handle, vzBool Flag) {
  vz::TFilePlay* p = Play(Handle);
  if (p == nullptr) return 0;
  p->SetAudioMute(Flag != 0);
  return 1;
}

VZSDK_API vzBool vzFile_Close(vzFileHandle Handle) {
  if (Handle == nullptr) return 0;
  try {
    // Close is reached through the wrapper directly. Anything it throws is only logged, so the
    // delete below runs either way and the handle is always freed.
    Handle->play->Close();
  } catch (...) {
    vz::WriteLog("vzFile_Close except");
  }
  delete Handle;
  return 1;
}

VZSDK_API vzBool vzFile_SaveToJpg(vzFileHandle Handle, int32_t Chl, const char* FileName) {
  vz::TFilePlay* p = Play(Handle);
  if (p == nullptr) return 0;
  try {
    QImage picture;
    // If no picture can be taken, the answer is 0 and no file is written.
    if (!p->Snapshot(picture)) return 0;
    // A generated JPEG name lands in the folder of the playing file; the BMP export below uses the
    // program folder's Snapshot/ instead.
    return vz::SaveJpegFile(picture, SnapshotTarget(FileName, vz::FolderOf(p->FileName()), Chl, "jpg")) ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

VZSDK_API vzBool vzFile_SaveToBmp(vzFileHandle Handle, int32_t Chl, const char* FileName) {
  vz::TFilePlay* p = Play(Handle);
  if (p == nullptr) return 0;
  try {
    QImage picture;
    if (!p->Snapshot(picture)) return 0;
    return vz::SaveBmp32File(picture, SnapshotTarget(FileName, vz::AppFolder() + "Snapshot/", Chl, "bmp")) ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

VZSDK_API vzBool vzFile_SaveAs(vzFileHandle Handle, uint32_t From, uint32_t To, const char* DestName) {
  vz::TFilePlay* p = Play(Handle);
  // An empty or reversed range is rejected before any file work. From = To = 1000, for example,
  // gives 0 and nothing is created.
  if (p == nullptr || DestName == nullptr || From >= To) return 0;
  try {
    // PumpIfGuiThread is passed as the hook CutRecFile runs between frames.
    return vz::CutRecFile(p->FileName(), p->Header(), From, To, DestName, PumpIfGuiThread) ? 1 : 0;
  } catch (...) {
    vz::WriteLogF("vzFile_SaveAs except:%s", DestName);
    return 0;
  }
}

}  // extern "C"
