#pragma once
// TFToAVIDlg: converts record files to AVI with progress and Cancel.
//
// The conversion runs on a TAviBatch worker; the dialog only shows what the
// worker posts (the file being converted, its progress, the result of each
// file) and never waits for it while it runs. Work starts on the second tick
// of Timer1 (100 ms), so the dialog is on screen first. Cancel stops the file
// being converted at its next frame (it keeps its trailer and plays) and
// skips the rest; the dialog is hidden at once and ends when the worker has
// ended. When all files are done, the target folder is opened and the
// dialog ends.
//
// GUI thread only. Tests drive the handlers and replace OnOpenFolder.
#include <QDialog>
#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "class_AviBatch.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTimer;
class TLangForm;
class TLangMgr;

class TFToAVIDlg : public QDialog {
  Q_OBJECT

 public:
  TFToAVIDlg(QWidget* parent, TLangMgr* langMgr, const QStringList& sources, const QString& targetFolder);
  ~TFToAVIDlg() override;  // cancels; waits at most for the frame being written

  // Opens the target folder at the end; default: the desktop's file manager.
  std::function<void(const QString& folder)> OnOpenFolder;

  // The targets, one per source, distinct (ExportTargets).
  const QStringList& Targets() const { return targets_; }
  // Results of the files converted so far, in order.
  const std::vector<vz::TConvertResult>& Results() const { return results_; }
  bool Running() const { return batch_.Running(); }

  QLineEdit* EdtSrc;
  QLineEdit* EdtDst;
  QProgressBar* PB;
  QLabel* MsgLabel;
  QPushButton* BtnCancel;
  QTimer* Timer1;
  TLangForm* LangForm;

  void Timer1Timer();
  void BtnCancelClick();

 private:
  void BuildLayout();
  void StartBatch();
  void ShowFile(std::size_t index);
  void ShowProgress();
  void FileDone(std::size_t index, vz::TConvertResult result);
  void BatchFinished(bool cancelled);

  QStringList sources_;
  QStringList targets_;
  QString folder_;
  int ticks_ = 0;
  bool cancelRequested_ = false;
  bool ended_ = false;  // BatchFinished ran
  std::vector<vz::TConvertResult> results_;
  // Latest progress from the worker, posted on at most once at a time.
  std::atomic<uint64_t> position_{0};
  std::atomic<uint64_t> size_{0};
  std::atomic<bool> progressPosted_{false};
  vz::TAviBatch batch_;  // last: its worker is joined before the fields above go
};
