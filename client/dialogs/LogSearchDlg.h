#pragma once
// TFLogSearchDlg: searches the operation log and exports the result as an
// HTML page (TListViewToHtml).
//
// Neither the search nor the export runs on the GUI thread: the search
// (OnSearchLog, the store's SearchLog, safe on any thread) and the export
// run on the global thread pool. The export works on a copy of the list
// taken on the GUI thread, so the dialog stays usable and may change or even
// close meanwhile; the workers never touch the dialog, they post their
// results back to the GUI thread, where a result for a dialog that is gone is
// dropped (an export still opens its page or shows its failure).
//
// GUI thread only. Tests drive the handlers without exec(), set OnAskFileName
// instead of the save dialog and OnOpenFile instead of the desktop.
#include <QDateTime>
#include <QDialog>
#include <QString>
#include <cstdint>
#include <functional>

#include "DlgMessage.h"
#include "ListViewToHtml.h"

class QComboBox;
class QDateEdit;
class QFileDialog;
class QGroupBox;
class QPushButton;
class QTimeEdit;
class QTreeWidget;
class TLangForm;
class TLangMgr;
class TLogLst;

class TFLogSearchDlg : public QDialog {
  Q_OBJECT

 public:
  // The store's search (TDbf::SearchLog); called on a worker thread, so the
  // store must outlive the global thread pool's tasks (the application
  // waits for them when it ends).
  using TSearchLogEvent = std::function<bool(TLogLst& result, uint8_t kind, double endTime, double startTime)>;
  // Asks for the export's file and calls answer with it ("" when cancelled).
  using TAskFileEvent = std::function<void(std::function<void(const QString& fileName)> answer)>;

  explicit TFLogSearchDlg(QWidget* parent = nullptr, TLangMgr* langMgr = nullptr);

  TSearchLogEvent OnSearchLog;
  TAskFileEvent OnAskFileName;  // default: the save dialog SD
  vz::TShowMessage OnShowMessage;
  // Opens the written page; default: the desktop's program for the file.
  std::function<void(const QString& fileName)> OnOpenFile;

  // The window the controls give, as local date-times (days since 1899-12-30).
  double StartTime() const;
  double EndTime() const;
  // The list as the export copies it.
  TListViewData ListViewData() const;
  bool Searching() const { return searching_; }

  // Controls, named as the language files know them.
  QTreeWidget* lv;
  QGroupBox* gbSearch;
  QComboBox* cbLogType;
  QDateEdit* dtDate1;
  QDateEdit* dtDate2;
  QTimeEdit* dtTime1;
  QTimeEdit* dtTime2;
  QPushButton* BtnSearch;
  QPushButton* BtnExport;
  QPushButton* BtnClose;
  QFileDialog* SD;
  TListViewToHtml ListViewToHtml;  // Title and FileName of the last export
  TLangForm* LangForm;

  // Handlers.
  void BtnSearchClick();
  void BtnExportClick();
  void LangFormLanguageChange(QObject* sender, const QString& language);

 private:
  void BuildLayout();
  void ShowResult(const std::vector<TListViewData::TRow>& rows);
  void StartExport(const QString& fileName);

  bool searching_ = false;
};
