#pragma once
// TFMain: the operator's console. On the left the nine screens (one pane
// grid per group, only the current one visible) with the layout and screen
// buttons below; on the right the device tree and the command buttons
// (panel "Monitor") or the system buttons (panel "System"). TConnectEngine
// does every connect, disconnect and pane binding; the window decides what
// the operator's gestures mean (ConsoleDragDrop, ConsoleActState) and shows
// the answer.
//
// Without an application object (SetApp never called) the window is the
// bare frame: screens and buttons, no registry, no engine.
//
// GUI thread only: every member belongs to it.
#include <QMainWindow>
#include <array>
#include <functional>
#include <memory>

#include "ConsoleActState.h"
#include "ConsoleDragDrop.h"
#include "class_Supervisor.h"

class QCloseEvent;
class QLabel;
class QMenu;
class QAction;
class QTimer;
class QToolButton;
class QTreeWidgetItem;
class QWidget;
class TApp;
class TDevControlPanel;
class TDevLst;
class TDevTreeView;
class TSplitWindowEx;
class TLangForm;
class TImageList;
struct TDevRecord;

namespace vz {
class TConnectEngine;
}

class TFMain : public QMainWindow {
  Q_OBJECT
 public:
  static constexpr int kScreens = 9;

  explicit TFMain(QWidget* parent = nullptr);
  ~TFMain() override;

  // Binds the application object (registry, settings, login) and creates
  // the engine. Call once, before the first show; app outlives the window.
  void SetApp(TApp* app);
  vz::TConnectEngine* Engine() const { return engine_.get(); }

  // When set, a close request never closes the window: it calls this (the
  // quit confirmation), which ends the program when the operator agrees.
  std::function<void()> OnCloseRequest;
  // Asks the operator (OK/Cancel); onOk runs on OK. Tests replace it; the
  // default is a window-modal question box without a nested loop.
  std::function<void(const QString& text, std::function<void()> onOk)> OnConfirm;
  // The status timer found the scheduled reboot accepted: the program ends.
  std::function<void()> OnRebooting;
  // A record file to open in the SDK's file player once the console runs
  // (the program's argument, checked by CheckRecordFileArg). Set before the
  // first show.
  QString RecordFile;
  // The SDK's file player window (vzFile_PlayFile, modal); tests replace it.
  std::function<void(const QString& fileName, int langIndex)> OnPlayFile;

  // ---- state
  int CurrentScreen() const { return currentScreen_; }
  TSplitWindowEx* Screen(int screen) const;  // 1..9
  TSplitWindowEx* CurrentGrid() const { return Screen(currentScreen_); }
  // The record bound to the selected pane of the current grid, or null.
  TDevRecord* SelectedRecord() const;
  void SwitchScreen(int screen);
  void SelectPane(int pane);  // as a click on the pane of the current grid

  // ---- controls (names of the form)
  QWidget* PnlTB;
  QWidget* PnlClient1;
  QWidget* PnlDevCmd;
  QWidget* PnlAll;
  QWidget* PnlAll1;
  QWidget* PnlLive;
  QWidget* PnlSystem;
  QWidget* PnlDevList;
  QWidget* PnlDevControl;
  TDevTreeView* tvDev;
  QLabel* LblHint;
  QLabel* lblUser;
  QLabel* LblDate;
  QLabel* LblTime;
  QLabel* lblInterval;
  QLabel* LblTitle;
  QToolButton *BtnLive, *BtnSystem, *BtnMap, *BtnDevList, *BtnDevControl;
  QToolButton *BtnConnect, *BtnDisconn, *BtnDelDev, *BtnSnapshot, *BtnRec, *BtnTalk, *BtnAlarm, *BtnDevSetup,
      *BtnRemotePlay, *BtnPlayFile, *BtnCaptureSearch;
  QToolButton *BtnDevManage, *BtnGroupManage, *BtnSysSetup, *BtnDevRecCfg, *BtnSysLog, *BtnUserManage,
      *BtnModifyPsd, *BtnDevSearch, *BtnNVRManage;
  std::array<QToolButton*, 10> BtnSplit{};  // BtnSplit1 ... BtnSplit64 (Tag = pane count)
  QToolButton *BtnPreScreen, *BtnNextScreen, *BtnCycle, *BtnCycleAdd, *BtnCycleDel;
  QToolButton *BtnHelp, *BtnMin, *BtnMax, *BtnExit;
  QMenu* pmSW;
  QAction *mConnect, *mDisconn, *mDelete, *mSnapshot, *mRec, *mTalk, *mRemotePlay, *mDevSetup, *mMute;
  QAction *mFullScreenOpen, *mFullScreenClose;
  QAction *mZoom, *ActAbout, *ActNetCfg, *ActSuggestion;
  QTimer* TimState;
  QTimer* TimDelayActive;
  TDevControlPanel* DevControl = nullptr;  // inside PnlDevControl, once SetApp ran

  // ---- handlers
  void BtnLiveClick(QToolButton* sender);
  void BtnDevListClick(QToolButton* sender);
  void tvDevClick();
  void tvDevChange();
  void tvDevDblClick();
  bool tvDevDragOver(QTreeWidgetItem* node, QTreeWidgetItem* target);
  void tvDevDragDrop(QTreeWidgetItem* node, QTreeWidgetItem* target);
  bool swoldDragOver(QTreeWidgetItem* node, int pane);
  void swoldDragDrop(QTreeWidgetItem* node, int pane);
  void swoldMouseUp(int targetPane);
  void swoldSelected();
  void swoldDblClick();
  void BtnConnectClick();
  void BtnDisconnClick();
  void BtnDelDevClick();
  void BtnSnapshotClick();
  void BtnRecClick();
  void BtnTalkClick();
  void BtnAlarmClick();
  void ActCaptureSearchExecute();
  void ActModifyPsdExecute();
  void BtnGroupManageClick();
  void ActDevManageExecute();
  void ActSysSetupExecute();
  void ActUserManageExecute();
  void ActLogSearchExecute();
  void ActFilePlayExecute();
  void ActRemotePlayExecute();
  void BtnDevSetupClick();
  void BtnPreScreenClick(bool next);
  void BtnCycleClick();
  void BtnCycleAddClick(int tag);
  void BtnSplit1Click(int tag);
  void mFullScreenOpenClick(bool open);
  void mMuteClick();
  void mZoomClick();
  void BtnNVRManageClick();
  void ActAboutExecute();
  void ActNetCfgExecute();
  void ActSuggestionExecute();
  void pmSWPopup();
  void TimStateTimer();
  void TimDelayActiveTimer();
  void LangFormLanguageChange();
  void ActState();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void BuildForm();
  void FormShow();
  void ApplyRights();
  void RebuildTree();
  void ConnectRecord(uint32_t id);
  bool IsConnected(const TDevRecord* r) const;
  void ShowSplitDown(int splitNum);
  vz::TPaneSnapshot GridSnapshot() const;
  vz::TPlaceSnapshot PlaceSnapshot() const;
  vz::TNodeRef NodeRefOf(QTreeWidgetItem* node) const;
  std::array<int, 10> SplitNums() const;
  void RemoveRecord(uint32_t id);
  void PlayRecordFile();
  void ApplyDevManage(TDevLst& working);
  void SetUpDevControl();

  TApp* app_ = nullptr;
  TDevLst* devLst_ = nullptr;
  std::unique_ptr<vz::TConnectEngine> engine_;
  std::unique_ptr<class TConsoleRecording> recording_;  // destroyed before engine_
  std::array<TSplitWindowEx*, kScreens + 1> screens_{};  // [1..9], children of PnlClient1
  int currentScreen_ = 1;
  bool shown_ = false;
  bool fullScreen_ = false;
  vz::TCycleCounter cycle_;
  TLangForm* langForm_ = nullptr;
  TImageList* treeImages_ = nullptr;  // 0 group, 4 offline, 5 online
};
