/*
 * Connects recording to the console. The SDK's record events go to the storage manager, and record
 * state comes back to the panes as engine messages keyed by record Id. The engine's schedule step
 * drives TRecScheduler for one record at a time. The configuration dialog works on copies, and its
 * OK applies settings, disk table and recording lengths in a fixed order. The constructor installs
 * handlers that capture this, and the destructor removes them.
 */
#include "ConsoleRecording.h"

#include <QCheckBox>
#include <QSpinBox>
#include <chrono>
#include <cstring>

#include "RecCfgDlg.h"
#include "RecordEvents.h"
#include "class_App.h"
#include "class_ConnectEngine.h"
#include "class_DevLst.h"
#include "class_DiskMgr.h"

namespace {

// A steady clock keeps the scheduler's intervals unaffected when the wall clock is changed.
int64_t MonotonicMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

void TConsoleRecording::FillCallbacks(vz::TConsoleSettings& settings) {
  settings.RecStart = VzRecStartEvent;
  settings.RecStop = VzRecStopEvent;
  settings.RecPath = VzRecPathExEvent;
}

TConsoleRecording::TConsoleRecording(TApp& app, vz::TConnectEngine& engine,
                                     std::function<void(const std::string&)> hint, TClock clock)
    : app_(app),
      engine_(engine),
      scheduler_(app.DiskMgr(), TRecScheduler::TSdk::Real(app.Settings.SnapshotPath), std::move(clock), MonotonicMs) {
  TDevLst* devLst = app.DevLst();
  vz::TConnectEngine* eng = &engine;
  // The SDK's threads call this handler. It only looks up a copy of the record and posts its Id,
  // so no pane or record pointer is touched off the GUI thread.
  app.SetRecordStateHandler([devLst, eng](const std::string& ip, int32_t port, int32_t chl, bool on) {
    TDevRecord copy;
    // An out-of-range port or channel is dropped before the narrowing casts; for example, port
    // 70000 or channel 300 would otherwise wrap to a wrong record.
    if (port < 0 || port > 65535 || chl < 0 || chl > 255) return;
    if (devLst->FindCopy(ip, static_cast<uint16_t>(port), static_cast<uint8_t>(chl), copy))
      eng->Post(vz::TConsoleMsg::RecordState, copy.Id, on ? 1 : 0);
  });
  // The text is written to the operation log and, when a hint callback is set, also shown to the
  // operator.
  scheduler_.OnDiskState = [this, hint = std::move(hint)](bool noDisk) {
    const std::string text = noDisk ? app_.LogTexts.NoRecDisk : app_.LogTexts.RecDiskBack;
    app_.WriteLog(1, app_.UserName, text);
    if (hint) hint(text);
  };
  // The record is found by Id at call time, so an Id whose record was removed is ignored.
  engine.OnScheduledRecording = [this](uint32_t id) {
    if (const TDevRecord* r = app_.DevLst()->FindById(id)) scheduler_.Step(*r);
  };
}

// Both callbacks capture this, so they are cleared before it goes; otherwise the engine or the app
// could call into a destroyed object.
TConsoleRecording::~TConsoleRecording() {
  engine_.OnScheduledRecording = nullptr;
  app_.SetRecordStateHandler(nullptr);
}

void TConsoleRecording::ApplyRecordConfig() {
  TDevLst* devLst = app_.DevLst();
  devLst->SaveGroups();
  devLst->SaveDevices();
  app_.Settings.RecDisk = app_.DiskMgr()->SelectedLetters();
  app_.SaveSettings();
  engine_.Settings().RecTimeLenNml = app_.Settings.RecTimeLenNml;
  engine_.Settings().RecTimeLenAlm = app_.Settings.RecTimeLenAlm;
  // Copying the manager's own table and handing it back makes the manager clear its current root
  // and choose again with unchanged content.
  uint8_t table[TDiskTable::kSize];
  app_.DiskMgr()->CopyTable(table);
  app_.DiskMgr()->TakeTable(table);  // clears the current root and chooses again
  // Players first collected, then called: the registry's lock is never held across the SDK.
  std::vector<vzNetHandle> players;
  for (int i = 0; i < devLst->Count(); ++i) {
    const TDevRecord* r = devLst->Get(i);
    if (r != nullptr && r->Player != nullptr) players.push_back(static_cast<vzNetHandle>(r->Player));
  }
  for (vzNetHandle h : players) {
    if (!vzNet_IsConnect(h)) continue;
    vzNet_SetRecTimeLen(h, app_.Settings.RecTimeLenNml, 0, app_.Settings.RecTimeLenAlm);
    // Only channel 0's normal recording is restarted, and only where it is running, so the new
    // root and lengths apply without starting recordings the operator did not have.
    if (!vzNet_IsNmlRec(h, 0)) continue;
    vzNet_StopNmlRec(h, 0);
    vzNet_StartNmlRec(h, 0);
  }
}

void TConsoleRecording::OpenRecordConfig(QWidget* parent) {
  TDiskMgr* mgr = app_.DiskMgr();
  // Sizes are refreshed before the dialog copies the table and roots, so the dialog shows current
  // free space.
  mgr->RefreshAndChoose(false);
  auto* dlg = new TFRecCfgDlg(parent, app_.DevLst()->Folder());
  dlg->setAttribute(Qt::WA_DeleteOnClose);
  mgr->CopyTable(dlg->DiskTable);
  dlg->Roots = mgr->Roots();
  dlg->FillDiskList();
  dlg->edtRecTimeLenNml->setValue(app_.Settings.RecTimeLenNml);
  dlg->edtRecTimeLenAlm->setValue(app_.Settings.RecTimeLenAlm);
  dlg->ChkAlarmAutoRec->setChecked(app_.Settings.IsAlarmAutoRec != 0);
  dlg->AppList = app_.DevLst();
  // Runs only on OK; a cancelled dialog leaves the app's settings and the disk manager untouched.
  // The spin values are cast to 16 bits, which relies on the dialog's ranges.
  QObject::connect(dlg, &QDialog::accepted, dlg, [this, dlg] {
    app_.Settings.RecTimeLenNml = static_cast<uint16_t>(dlg->edtRecTimeLenNml->value());
    app_.Settings.RecTimeLenAlm = static_cast<uint16_t>(dlg->edtRecTimeLenAlm->value());
    app_.Settings.IsAlarmAutoRec = dlg->ChkAlarmAutoRec->isChecked() ? 1 : 0;
    app_.DiskMgr()->SetRoots(dlg->Roots);
    app_.DiskMgr()->TakeTable(dlg->DiskTable);
    ApplyRecordConfig();
  });
  // Window-modal and opened without exec, so no nested event loop runs; the dialog deletes itself
  // on close.
  dlg->setWindowModality(Qt::WindowModal);
  dlg->open();
}
