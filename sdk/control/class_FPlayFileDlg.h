#pragma once
// TFPlayFileDlg: the SDK's record file player window (vzFile_PlayFile).
// Up to 16 record files play side by side in a split window (SynchPlay) or
// one after another in one pane (QueuePlay); each pane is driven by one file
// player (vzFile_Open). The seek bar, the play controls, the fast modes,
// the A/B marks with Save As, snapshot, mute, equal scaling, the digital
// zoom window and the language menu act on the selected pane.
//
// Threads: the window lives on the GUI thread and never reads or decodes a
// file there: every pane's player reads, decodes and draws on its own
// thread and posts its progress to this window (coalesced). Save As and the
// snapshot's file run on a worker thread that gets copies of what it needs
// (names, header, picture) and posts its result back; the window stays
// usable, with Save As disabled meanwhile.
//
// Tests build the window and drive it through its handlers without exec();
// vzFile_PlayFile adds the modal loop. What would open a file dialog or a
// message box goes through AskOpenNames, AskSaveName and ShowMessage, which
// tests replace.
#include <QDialog>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>

#include "vzSDK.h"

class QAction;
class QActionGroup;
class QCheckBox;
class QFrame;
class QMenu;
class QMenuBar;
class QPushButton;
class QSlider;
class TLangForm;
class TSplitWindowEx;

namespace vzsdk {

class TFPlayFileDlg : public QDialog {
  Q_OBJECT

 public:
  enum TPlayStyle { SynchPlay = 0, QueuePlay = 1 };

  struct TPaneRec {
    QString fileName;
    vzFileHandle player = nullptr;
    int32_t fastBackwardSpeed = 0;
    int32_t fastForwardSpeed = 0;
    uint32_t startMark = 0;
    uint32_t stopMark = 0;
    uint32_t endsSeen = 0;  // ends of file already acted on (QueuePlay)
  };

  explicit TFPlayFileDlg(QWidget* parent = nullptr);
  ~TFPlayFileDlg() override;

  // ---- set by vzFile_PlayFile before the files are opened
  void SetPlayStyle(TPlayStyle style);
  TPlayStyle PlayStyle() const { return playStyle_; }
  void SetAutoPlay(bool on) { autoPlay_ = on; }
  void SetEqualScaling(bool on);
  bool EqualScaling() const { return equalScaling_; }
  void SetRestricted(bool on);
  bool Restricted() const { return restricted_; }

  // Opening files (vzFile_PlayFile, the Open menu, dropped files).
  void OpenFiles(const QStringList& names);
  // Dropped files: only the names ending in ".av" are opened.
  void DropFiles(const QStringList& names);

  // ---- components
  QMenuBar* MainMenu;
  QMenu* mFile;
  QAction* mOpen;
  QAction* mOpenSnapShotPath;
  QAction* mExit;
  QMenu* mList;
  QMenu* mSetup;
  QMenu* mLanguage;
  QMenu* mSplit;
  QMenu* mPlayStyle;
  QAction* mSynchPlay;
  QAction* mQueuePlay;
  QAction* mImgEqualScaling;
  TSplitWindowEx* SW;
  QSlider* tb;
  QWidget* PnlMarks;
  QFrame* Shape1;
  QFrame* Shape2;
  QAction* ActPlay;
  QAction* ActPause;
  QAction* ActStop;
  QPushButton* BtnPlay;
  QPushButton* BtnStop;
  QPushButton* BtnFastBackward;
  QPushButton* BtnFastForward;
  QPushButton* BtnStepBackward;
  QPushButton* BtnStepForward;
  QPushButton* BtnStartPos;
  QPushButton* BtnStopPos;
  QPushButton* BtnSaveAs;
  QPushButton* BtnSnapShot;
  QPushButton* BtnZoom;
  QCheckBox* ChkMute;
  QPushButton* BtnClose;

  // ---- handlers
  void BtnPlayClick();
  void ActPlayExecute();
  void ActPauseExecute();
  void ActStopExecute();
  void BtnFastBackwardClick();
  void BtnFastForwardClick();
  void BtnStepBackwardClick();
  void BtnStepForwardClick();
  void BtnStartPosClick();
  void BtnStopPosClick();
  void BtnSaveAsClick();
  void BtnSnapShotClick();
  void BtnZoomClick();
  void ChkMuteClick();
  void BtnCloseClick();
  void mOpenClick();
  void mSplitClick(int panes);
  void mPlayStyleClick(QAction* chosen);
  void mImgEqualScalingClick();
  void mListClick(int index);
  void tbChange(int position);
  void tbMouseDown();
  void tbMouseUp();
  void SWSelected(int position);
  // A pane dragged onto another (1-based pane positions).
  void SWDragPanes(int from, int to);

  // ---- replaceable dialogs (tests)
  std::function<QStringList()> AskOpenNames;
  std::function<QString()> AskSaveName;
  std::function<void(const QString& text)> ShowMessage;

  // ---- state for tests and the zoom window
  const TPaneRec& Pane(int index) const { return panes_[static_cast<std::size_t>(index)]; }
  // 0-based index of the selected pane.
  int SelectedPane() const;
  const QStringList& FileList() const { return fileList_; }
  bool SaveBusy() const { return saveBusy_; }
  bool PlayButtonShowsPause() const { return showsPause_; }
  int SplitNum() const;
  uint32_t LastReported() const { return lastReported_; }
  // The display target of a pane (its window area), kept up to date.
  const vzDspInfo& PaneTarget(int index) const { return targets_[static_cast<std::size_t>(index)]; }

 protected:
  bool event(QEvent* e) override;
  void done(int r) override;
  void showEvent(QShowEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dropEvent(QDropEvent* e) override;

 private:
  void BuildMenus();
  void BuildControls();
  void OnLanguageChanged();
  void ReadSettings();
  void OpenInPane(int index, const QString& name);
  void ClosePane(int index);
  void CloseAllPanes();
  void ApplySelection();
  void SyncTargets();
  void RebuildList();
  void CheckListItem();
  void UpdatePlayButton();
  void PlayCtrl(int32_t state, int32_t speed, uint32_t pos);
  void SetBar(int max, int pos);
  void PlaceMarkers();
  void OnProgress(uint32_t size, uint32_t pos);
  void OnStopped();
  void SaveAsDone(bool ok, const QString& dest);
  vzFileHandle SelectedPlayer() const;
  QString FormText(const QString& key, const QString& def) const;
  QString DisplayName(const QString& path) const;

  TLangForm* lang_ = nullptr;
  QActionGroup* listGroup_ = nullptr;
  std::array<TPaneRec, 16> panes_{};
  std::array<vzDspInfo, 16> targets_{};  // registered with the pane's player
  QStringList fileList_;                  // the List menu's files, in order
  TPlayStyle playStyle_ = SynchPlay;
  bool autoPlay_ = true;
  bool equalScaling_ = false;
  bool restricted_ = false;
  bool dragging_ = false;                 // the seek bar is held
  bool settingBar_ = false;               // the window itself moves the bar
  uint32_t lastReported_ = 0;
  bool showsPause_ = false;
  bool saveBusy_ = false;
  bool closing_ = false;
};

}  // namespace vzsdk
