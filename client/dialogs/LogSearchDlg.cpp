/*
 * Runs the log search and the HTML export off the GUI thread. BtnSearchClick reads the type and
 * time window from the controls and hands them, with OnSearchLog, to a pool task; ShowResult fills
 * the list when the rows come back. BtnExportClick asks for a file, and StartExport copies the
 * list through ListViewData into a TListViewToHtml job that a pool task writes. Each worker posts
 * its result to qApp's thread and reaches the dialog only through a QPointer. searching_ allows
 * one search at a time.
 */
#include "LogSearchDlg.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDesktopServices>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QThreadPool>
#include <QTimeEdit>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <memory>

#include "DlgReportList.h"
#include "LangForm.h"
#include "LangMgr.h"
#include "LogSearchRows.h"
#include "class_Dbf.h"
#include "class_LogLst.h"

namespace {

// Encodes a date and an hour:minute time; seconds are not taken from the time control.
double LocalDateTime(const QDate& date, const QTime& time) {
  return vz::EncodeLocalDateTime(date.year(), date.month(), date.day(), time.hour(), time.minute());
}

std::string ToStd(const QString& text) { return text.toUtf8().toStdString(); }

}  // namespace

TFLogSearchDlg::TFLogSearchDlg(QWidget* parent, TLangMgr* langMgr) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Log Search"));
  BuildLayout();
  const QDate today = QDate::currentDate();
  // The default window runs from midnight today to midnight tomorrow, which covers the whole
  // current day.
  dtDate1->setDate(today);
  dtDate2->setDate(today.addDays(1));
  dtTime1->setTime(QTime(0, 0));
  dtTime2->setTime(QTime(0, 0));

  LangForm = new TLangForm(this, langMgr);
  LangForm->setObjectName(QStringLiteral("LangForm"));
  // The handler is set before LoadLanguage, so the first load already replaces the type names.
  LangForm->OnLanguageChange = [this](QObject* sender, const QString& language) {
    LangFormLanguageChange(sender, language);
  };
  LangForm->LoadLanguage();

  connect(BtnSearch, &QPushButton::clicked, this, &TFLogSearchDlg::BtnSearchClick);
  connect(BtnExport, &QPushButton::clicked, this, &TFLogSearchDlg::BtnExportClick);
  connect(BtnClose, &QPushButton::clicked, this, &QDialog::reject);
}

void TFLogSearchDlg::BuildLayout() {
  lv = new QTreeWidget(this);
  lv->setObjectName(QStringLiteral("lv"));
  vz::SetupReportList(lv, {QStringLiteral("Index"), QStringLiteral("LogType"), QStringLiteral("LogTime"),
                       QStringLiteral("OperatUser"), QStringLiteral("Content")},
                      QAbstractItemView::ExtendedSelection);
  lv->header()->setStretchLastSection(true);  // the content fills the rest
  lv->setColumnWidth(0, 60);
  lv->setColumnWidth(1, 100);
  lv->setColumnWidth(2, 150);
  lv->setColumnWidth(3, 100);
  lv->setMinimumSize(720, 320);

  gbSearch = new QGroupBox(QStringLiteral("Search"), this);
  gbSearch->setObjectName(QStringLiteral("gbSearch"));
  cbLogType = new QComboBox(gbSearch);
  cbLogType->setObjectName(QStringLiteral("cbLogType"));
  cbLogType->addItems({QStringLiteral("lt_All"), QStringLiteral("lt_Operation"), QStringLiteral("lt_Normal"),
                       QStringLiteral("lt_Alarm")});
  cbLogType->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  cbLogType->setMinimumWidth(100);
  auto* lblType = new QLabel(QStringLiteral("Type:"), gbSearch);
  lblType->setBuddy(cbLogType);
  dtDate1 = new QDateEdit(gbSearch);
  dtDate1->setObjectName(QStringLiteral("dtDate1"));
  dtDate2 = new QDateEdit(gbSearch);
  dtDate2->setObjectName(QStringLiteral("dtDate2"));
  for (QDateEdit* d : {dtDate1, dtDate2}) {
    d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    d->setCalendarPopup(true);
    d->setMinimumWidth(125);  // the popup arrow must not cover the date
  }
  dtTime1 = new QTimeEdit(gbSearch);
  dtTime1->setObjectName(QStringLiteral("dtTime1"));
  dtTime2 = new QTimeEdit(gbSearch);
  dtTime2->setObjectName(QStringLiteral("dtTime2"));
  for (QTimeEdit* t : {dtTime1, dtTime2}) t->setDisplayFormat(QStringLiteral("HH:mm"));
  auto* lblFrom = new QLabel(QStringLiteral("From:"), gbSearch);
  lblFrom->setBuddy(dtDate1);
  auto* lblTo = new QLabel(QStringLiteral("To:"), gbSearch);
  lblTo->setBuddy(dtDate2);
  BtnSearch = new QPushButton(QStringLiteral("Search"), gbSearch);
  BtnSearch->setObjectName(QStringLiteral("BtnSearch"));
  auto* search = new QHBoxLayout(gbSearch);
  search->addWidget(lblType);
  search->addWidget(cbLogType);
  search->addSpacing(12);
  search->addWidget(lblFrom);
  search->addWidget(dtDate1);
  search->addWidget(dtTime1);
  search->addSpacing(12);
  search->addWidget(lblTo);
  search->addWidget(dtDate2);
  search->addWidget(dtTime2);
  search->addStretch(1);
  search->addWidget(BtnSearch);

  BtnExport = new QPushButton(QStringLiteral("Export"), this);
  BtnExport->setObjectName(QStringLiteral("BtnExport"));
  BtnClose = new QPushButton(QStringLiteral("Close"), this);
  BtnClose->setObjectName(QStringLiteral("BtnClose"));
  SD = new QFileDialog(this);
  SD->setObjectName(QStringLiteral("SD"));
  SD->setAcceptMode(QFileDialog::AcceptSave);
  SD->setDefaultSuffix(QStringLiteral("htm"));
  SD->setNameFilter(QStringLiteral("*.htm"));
  SD->setWindowModality(Qt::WindowModal);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(BtnExport);
  buttons->addWidget(BtnClose);
  auto* root = new QVBoxLayout(this);
  root->addWidget(gbSearch);
  root->addWidget(lv, 1);
  root->addLayout(buttons);
}

void TFLogSearchDlg::LangFormLanguageChange(QObject* /*sender*/, const QString& /*language*/) {
  // The translated type names come as one slash-separated value, e.g. "All/Operation/Normal/Alarm"
  // gives four entries. Their order must match the type numbers, because the search passes the
  // selected index as the kind. When the value is missing, the current items stay.
  const QString items = LangForm->ReadFormValue(QStringLiteral("cbLogType.Text"), QString());
  if (items.isEmpty()) return;
  cbLogType->clear();
  cbLogType->addItems(items.split(QLatin1Char('/')));
  // The selection resets to the first entry, which among the default items is the all-types
  // choice.
  cbLogType->setCurrentIndex(0);
}

double TFLogSearchDlg::StartTime() const { return LocalDateTime(dtDate1->date(), dtTime1->time()); }
double TFLogSearchDlg::EndTime() const { return LocalDateTime(dtDate2->date(), dtTime2->time()); }

void TFLogSearchDlg::BtnSearchClick() {
  // A second click while a search runs does nothing, and so does a click on a dialog with no
  // search set; the button stays disabled until ShowResult.
  if (searching_ || !OnSearchLog) return;
  lv->clear();
  searching_ = true;
  BtnSearch->setEnabled(false);
  const int kind = cbLogType->currentIndex();
  const double start = StartTime();
  const double end = EndTime();
  std::vector<std::string> kindNames;
  // The names are copied here because the worker must not read the combo box; vz::LogResultRows
  // receives them along with the result.
  for (int i = 0; i < cbLogType->count(); ++i) kindNames.push_back(ToStd(cbLogType->itemText(i)));
  // Created here, on the GUI thread: the worker only carries it back.
  auto deliver = [dlg = QPointer<TFLogSearchDlg>(this)](std::vector<TListViewData::TRow> rows) {
    // The QPointer turns null once the dialog is destroyed, so rows that arrive after that are
    // discarded.
    if (dlg) dlg->ShowResult(rows);
  };
  // The task captures OnSearchLog by value, so a later change to it does not affect a search
  // already running.
  QThreadPool::globalInstance()->start(
      [search = OnSearchLog, kind, start, end, kindNames = std::move(kindNames), deliver]() mutable {
        TLogLst result;
        // An empty combo box gives index -1, which is sent as kind 0; the end time goes before the
        // start, as TSearchLogEvent orders its arguments.
        search(result, static_cast<uint8_t>(kind < 0 ? 0 : kind), end, start);
        auto rows = vz::LogResultRows(result, kindNames);
        // The call is queued to qApp, which lives on the GUI thread, so deliver and ShowResult run
        // there.
        QMetaObject::invokeMethod(
            qApp, [deliver = std::move(deliver), rows = std::move(rows)]() { deliver(rows); },
            Qt::QueuedConnection);
      });
}

void TFLogSearchDlg::ShowResult(const std::vector<TListViewData::TRow>& rows) {
  lv->clear();
  QList<QTreeWidgetItem*> items;
  for (const auto& row : rows) {
    // The first column takes the row's Caption and the rest take its SubItems in order.
    QStringList texts{QString::fromStdString(row.Caption)};
    for (const auto& s : row.SubItems) texts << QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
    items << new QTreeWidgetItem(texts);
  }
  lv->addTopLevelItems(items);
  searching_ = false;
  BtnSearch->setEnabled(true);
}

TListViewData TFLogSearchDlg::ListViewData() const {
  TListViewData data;
  // Gives the export the same shape ShowResult reads: columns with their header text and current
  // width, then for each row column 0 as Caption and the others as SubItems.
  for (int c = 0; c < lv->columnCount(); ++c) {
    data.Columns.push_back({ToStd(lv->headerItem()->text(c)), lv->columnWidth(c)});
  }
  for (int r = 0; r < lv->topLevelItemCount(); ++r) {
    const QTreeWidgetItem* item = lv->topLevelItem(r);
    TListViewData::TRow row{ToStd(item->text(0)), {}};
    for (int c = 1; c < lv->columnCount(); ++c) row.SubItems.push_back(ToStd(item->text(c)));
    data.Rows.push_back(std::move(row));
  }
  return data;
}

void TFLogSearchDlg::BtnExportClick() {
  // The button is disabled until answer runs, so only one file request is open at a time.
  BtnExport->setEnabled(false);
  // The title comes from the controls as they are now, which may differ from the window of the
  // rows shown.
  ListViewToHtml.Title = vz::LogExportTitle(StartTime(), EndTime());
  auto answer = [dlg = QPointer<TFLogSearchDlg>(this)](const QString& fileName) {
    if (!dlg) return;
    // An empty file name means cancelled: nothing is written, but the button comes back.
    if (!fileName.isEmpty()) dlg->StartExport(fileName);
    dlg->BtnExport->setEnabled(true);
  };
  if (OnAskFileName) {
    OnAskFileName(answer);
    return;
  }
  // Removes the connections of the previous export, which still hold that export's answer; without
  // this, one choice would also answer every earlier click.
  SD->disconnect(this);
  connect(SD, &QFileDialog::fileSelected, this, [answer](const QString& file) { answer(file); });
  connect(SD, &QFileDialog::rejected, this, [answer] { answer(QString()); });
  SD->open();
}

void TFLogSearchDlg::StartExport(const QString& fileName) {
  ListViewToHtml.FileName = fileName.toStdString();
  TListViewToHtml job = ListViewToHtml;  // the worker's own copy, with the list's rows
  job.ListView = ListViewData();
  job.Open = true;
  // The failure text is read now, on the GUI thread, because done may run after the dialog and its
  // LangForm are gone.
  const QString failure = LangForm->GetMsg(QStringLiteral("FileSaveAs_Failure"));
  // Runs on the GUI thread once the page is written (or not).
  auto done = [dlg = QPointer<TFLogSearchDlg>(this), openPage = job.Open, open = OnOpenFile, show = OnShowMessage,
               fileName, failure](bool written) {
    if (!written) {
      // %s in the message is replaced by the file name, e.g. "Cannot save %s" becomes "Cannot save
      // report.htm".
      QString text = failure.isEmpty() ? QStringLiteral("The file %s could not be saved.") : failure;
      // dlg.data() is null once the dialog is gone, which gives a free-standing box.
      vz::ShowDlgMessage(show, dlg.data(), text.replace(QLatin1String("%s"), fileName));
      return;
    }
    if (!openPage) return;
    // OnOpenFile was copied into done, so a test hook still applies after the dialog closes.
    if (open) {
      open(fileName);
    } else {
      QDesktopServices::openUrl(QUrl::fromLocalFile(fileName));
    }
  };
  QThreadPool::globalInstance()->start([job = std::move(job), done = std::move(done)]() mutable {
    const bool written = job.Execute();
    QMetaObject::invokeMethod(
        qApp, [done = std::move(done), written]() { done(written); }, Qt::QueuedConnection);
  });
}
