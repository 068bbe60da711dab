#pragma once
// TFRemoteRecSearchDlg: the SDK's window that lists a device's own
// recordings for a time range (vzNet_SearchPlay), downloads one over the
// device's web server with progress, opens the download folder, and opens
// the remote playback window for one.
//
// Threads: the window lives on the GUI thread and never waits on the
// device. The search runs on a worker thread with its own command
// connection (TRemoteRecConn) and posts its rows back; a download runs on
// TRemoteDownload's worker and posts its progress (coalesced: the latest
// value, one posted call at a time) and its end. Closing or destroying the
// window cancels both and waits for them (a download leaves no partial
// file behind).
//
// Tests build the window and drive it through its handlers without exec();
// OpenFolder and OpenPlayer are replaceable.
#include <QDialog>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "class_RemoteDownload.h"
#include "class_RemoteRecConn.h"

class QDateEdit;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimeEdit;
class QTreeWidget;
class QTreeWidgetItem;
class TLangForm;

namespace vzsdk {

class TFRemoteRecSearchDlg : public QDialog {
  Q_OBJECT

 public:
  explicit TFRemoteRecSearchDlg(QWidget* parent = nullptr);
  ~TFRemoteRecSearchDlg() override;

  // The search values vzNet_SearchPlay stores for this window and the
  // playback window it opens.
  void SetTarget(const vz::TRemoteTarget& target) { target_ = target; }
  const vz::TRemoteTarget& Target() const { return target_; }
  // Where downloads go: "<program folder>/Download/" unless set.
  void SetDownloadFolder(const std::string& folder) { downloadFolder_ = folder; }
  const std::string& DownloadFolder() const { return downloadFolder_; }

  // ---- components
  QLabel* Label1;
  QLabel* Label2;
  QDateEdit* dtDate1;
  QTimeEdit* dtTime1;
  QDateEdit* dtDate2;
  QTimeEdit* dtTime2;
  QPushButton* BtnSearch;
  QTreeWidget* lv;
  QPushButton* BtnPlay;
  QPushButton* BtnDownload;
  QProgressBar* pb;
  QPushButton* BtnOpen;
  QPushButton* BtnClose;

  // ---- handlers
  void BtnSearchClick();
  void lvSelectItem();
  void lvDblClick(QTreeWidgetItem* item);
  void BtnPlayClick();
  void BtnDownloadClick();
  void BtnOpenClick();
  void BtnCloseClick();

  // ---- replaceable actions (tests)
  std::function<void(const QString& folder)> OpenFolder;
  std::function<void(const vz::TRemoteTarget& target, const vz::TRemoteRecEntry& entry)> OpenPlayer;

  // ---- state for tests
  bool Searching() const { return searching_; }
  bool Downloading() const { return download_.Running() || downloading_; }
  const std::vector<vz::TRemoteRecEntry>& Entries() const { return entries_; }
  // The last download's local file and whether it completed.
  const std::string& LastDownload() const { return lastFile_; }
  int LastDownloadResult() const { return lastResult_; }  // -1 none, else TRemoteDownload::TResult

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildForm();
  void ShowRows(std::vector<vz::TRemoteRecEntry> entries);
  void SearchDone(std::vector<vz::TRemoteRecEntry> entries, int webPort);
  void ShowProgress();
  void DownloadDone(int result, const std::string& file);
  void EnableControls();
  const vz::TRemoteRecEntry* Selected() const;
  void StopWork();
  QString FormText(const QString& key, const QString& def) const;

  TLangForm* lang_ = nullptr;
  vz::TRemoteTarget target_;
  std::string downloadFolder_;
  std::vector<vz::TRemoteRecEntry> entries_;  // GUI thread
  bool searching_ = false;  // GUI thread
  bool downloading_ = false;  // GUI thread: from start to the posted end
  std::string lastFile_;
  int lastResult_ = -1;

  std::thread search_;  // GUI thread starts and joins it
  std::atomic<bool> cancelSearch_{false};
  vz::TRemoteDownload download_;
  std::atomic<uint64_t> got_{0};  // written by the download worker
  std::atomic<bool> progressPosted_{false};
};

}  // namespace vzsdk
