#pragma once
// TFRecSearchDlg: finds recordings in the storage manager's index (a device
// channel or all of them, a kind, a date and time range), plays the chosen
// files in the SDK's file player, converts them to AVI (TFToAVIDlg) and
// exports the time range of the listed cameras to MP4 or MKV with sum files
// (TRangeExport).
//
// The dialog owns its own device list, loaded from the program folder's
// files, so only channels placed in a group can be searched. Searches and
// range exports run on the global thread pool and post their results back;
// a result for a dialog that is gone is dropped. Closing the dialog ends no
// process: the file player is the SDK's window in this process.
//
// GUI thread only. Tests set OnSearch, OnPlayFile, OnWriteLog, OnAskFolder
// and OnOpenExport instead of the storage manager, the SDK and the boxes.
#include <QDialog>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "RecIdxSearch.h"
#include "class_DevLst.h"

class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QRadioButton;
class QTimeEdit;
class QTreeWidget;
class TLangForm;
class TLangMgr;

class TFRecSearchDlg : public QDialog {
  Q_OBJECT

 public:
  using TSearchEvent = std::function<std::vector<TRecSearchResult>(const TRecSearchQuery& query)>;
  // The SDK's file player (vzFile_PlayFile): the file list, queue play, language.
  using TPlayEvent = std::function<void(const QString& fileList, bool queuePlay, int langIndex)>;
  using TAskFolderEvent = std::function<void(const QString& title, std::function<void(const QString&)> answer)>;

  // programFolder holds DevLst.ini and GroupLst.ini.
  TFRecSearchDlg(QWidget* parent, TLangMgr* langMgr, const std::string& programFolder);
  ~TFRecSearchDlg() override;

  TSearchEvent OnSearch;  // the storage manager's Search; called on a worker thread
  TPlayEvent OnPlayFile;  // default: vzFile_PlayFile
  std::function<void(const QString& path)> OnWriteLog;  // "PlayFile" entries
  TAskFolderEvent OnAskFolder;  // default: the folder browser
  // Opens the export dialog; default: TFToAVIDlg, window-modal.
  std::function<void(const QStringList& sources, const QString& folder)> OnOpenExport;
  // Called on the GUI thread when a range export has ended (its message shown).
  std::function<void()> OnRangeExported;

  bool Searching() const { return searching_; }
  bool ExportingRange() const { return rangeRunning_; }
  TRecSearchQuery Query(bool all) const;
  const TDevLst& Devices() const { return devLst_; }

  QTreeWidget* tvDev;
  QComboBox* cbRecType;
  QDateEdit* dtDate1;
  QTimeEdit* dtTime1;
  QDateEdit* dtDate2;
  QTimeEdit* dtTime2;
  QPushButton* BtnSearch;
  QPushButton* BtnSearchAll;
  QPushButton* BtnPlay;
  QPushButton* BtnToAVI;
  QPushButton* BtnExportRange;
  QComboBox* cbRangeFormat;
  QPushButton* BtnClose;
  QRadioButton* rbQueuePlay;
  QRadioButton* rbSynchPlay;
  QTreeWidget* lv;
  QLabel* MsgLabel;
  TLangForm* LangForm;

  void tvDevChange();
  void BtnSearchClick();
  void BtnSearchAllClick();
  void BtnPlayClick();
  void BtnToAVIClick();
  void BtnExportRangeClick();
  void LangFormLanguageChange(QObject* sender, const QString& language);

 private:
  void BuildLayout();
  void RunSearch(const TRecSearchQuery& query);
  void ShowResults(const std::vector<TRecSearchResult>& results);
  std::vector<std::string> ListedPaths() const;
  std::vector<bool> Ticked() const;
  int SelectedRow() const;
  QString Text(const char* key, const char* fallback) const;

  TDevLst devLst_;
  bool searching_ = false;
  bool rangeRunning_ = false;
  std::shared_ptr<std::atomic<bool>> rangeCancel_;
};
