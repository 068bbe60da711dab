/*
 * Searches a device's recordings between two date-times, lists them, and plays or downloads the
 * selected one. A search runs on `search_`, a thread that fills a list through `TRemoteRecConn`
 * and posts rows back to `SearchDone`. A download runs through `download_`, whose callbacks post
 * progress (coalesced by `progressPosted_`) and its result to the GUI thread. The `searching_` and
 * `downloading_` flags decide, through `EnableControls`, which controls respond. Rows in `lv` are
 * matched to `entries_` by index. `StopWork` cancels both jobs when the window closes or is
 * destroyed.
 */
#include "class_FRemoteRecSearchDlg.h"

#include <pthread.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDate>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMetaObject>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTimeEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "AppPaths.h"
#include "FileUtils.h"
#include "LangForm.h"
#include "RemoteRecRows.h"
#include "SdkLang.h"
#include "class_FPlayRemoteDlg.h"

namespace vzsdk {

namespace {

enum TColumn { ColNumber, ColName, ColSize, ColStart, ColEnd, ColDuration, ColCount };

// Gives the date and time fields to `RemoteSeconds` as plain year, month, day, hour, minute and
// second.
uint32_t SecondsOf(const QDateEdit* d, const QTimeEdit* t) {
  const QDate date = d->date();
  const QTime time = t->time();
  return RemoteSeconds(date.year(), date.month(), date.day(), time.hour(), time.minute(), time.second());
}

}  // namespace

TFRemoteRecSearchDlg::TFRemoteRecSearchDlg(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FRemoteRecSearchDlg"));
  BuildForm();
  downloadFolder_ = vz::AppFolder() + "Download/";
  // More than one parameter: the host runs as a kiosk of its own, keep on top.
  if (QCoreApplication::arguments().size() > 2) setWindowFlag(Qt::WindowStaysOnTopHint, true);
  // These are default actions held in members; `BtnOpenClick` and `BtnPlayClick` call each one
  // only if it is set, so either can be replaced.
  OpenFolder = [](const QString& folder) { QProcess::startDetached(QStringLiteral("xdg-open"), {folder}); };
  OpenPlayer = [this](const vz::TRemoteTarget& target, const vz::TRemoteRecEntry& entry) {
    // Each Play opens a separate player window, which deletes itself when closed.
    auto* dlg = new TFPlayRemoteDlg(target, entry, this);
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    dlg->open();  // window-modal, no nested loop
  };
  lang_ = new TLangForm(this, &SdkLangMgr());
  // The column captions come with the form's texts; the rows carry the
  // "Recording" text of the current language.
  lang_->OnLanguageChange = [this](QObject*, const QString&) {
    // Only the rows still recording change; the selection stays.
    const QString recording = FormText(QStringLiteral("RecordingText"), QStringLiteral("Recording"));
    // The loop is bounded by both the row count and `entries_`, so it stays in range if the two
    // differ.
    for (int i = 0; i < lv->topLevelItemCount() && static_cast<size_t>(i) < entries_.size(); ++i) {
      if (entries_[static_cast<size_t>(i)].Recording()) lv->topLevelItem(i)->setText(ColEnd, recording);
    }
  };
  lang_->LoadLanguage();
  EnableControls();
}

TFRemoteRecSearchDlg::~TFRemoteRecSearchDlg() { StopWork(); }

void TFRemoteRecSearchDlg::BuildForm() {
  setWindowTitle(QStringLiteral("Remote Record Search"));
  Label1 = new QLabel(QStringLiteral("From"), this);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label2 = new QLabel(QStringLiteral("To"), this);
  Label2->setObjectName(QStringLiteral("Label2"));
  const QDate today = QDate::currentDate();
  auto date = [this, today](const char* name) {
    auto* d = new QDateEdit(today, this);
    d->setObjectName(QLatin1String(name));
    d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    d->setCalendarPopup(true);
    return d;
  };
  auto time = [this](const char* name, QTime value) {
    auto* t = new QTimeEdit(value, this);
    t->setObjectName(QLatin1String(name));
    t->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    return t;
  };
  dtDate1 = date("dtDate1");
  dtTime1 = time("dtTime1", QTime(0, 0, 0));
  dtDate2 = date("dtDate2");
  dtTime2 = time("dtTime2", QTime(23, 59, 59));
  auto button = [this](const char* name, const char* text) {
    auto* b = new QPushButton(QLatin1String(text), this);
    b->setObjectName(QLatin1String(name));
    return b;
  };
  BtnSearch = button("BtnSearch", "Search");
  BtnPlay = button("BtnPlay", "Play");
  BtnDownload = button("BtnDownload", "Download");
  BtnOpen = button("BtnOpen", "Open Folder");
  BtnClose = button("BtnClose", "Close");
  lv = new QTreeWidget(this);
  lv->setObjectName(QStringLiteral("lv"));
  lv->setColumnCount(ColCount);
  lv->setHeaderLabels({QStringLiteral("No."), QStringLiteral("File Name"), QStringLiteral("Size"),
                       QStringLiteral("Start Time"), QStringLiteral("End Time"), QStringLiteral("Duration")});
  lv->setRootIsDecorated(false);
  lv->setUniformRowHeights(true);
  lv->setSelectionMode(QAbstractItemView::SingleSelection);
  lv->setAllColumnsShowFocus(true);
  lv->header()->setStretchLastSection(false);
  lv->setColumnWidth(ColNumber, 48);
  lv->setColumnWidth(ColName, 300);
  lv->setColumnWidth(ColSize, 90);
  lv->setColumnWidth(ColStart, 150);
  lv->setColumnWidth(ColEnd, 150);
  lv->setColumnHidden(ColDuration, true);  // kept, with no width
  pb = new QProgressBar(this);
  pb->setObjectName(QStringLiteral("pb"));
  // A 0..1 range at value 0 shows an empty gauge until a download sets a real range.
  pb->setRange(0, 1);
  pb->setValue(0);
  pb->setTextVisible(true);

  auto* range = new QGridLayout;
  range->addWidget(Label1, 0, 0);
  range->addWidget(dtDate1, 0, 1);
  range->addWidget(dtTime1, 0, 2);
  range->addWidget(Label2, 1, 0);
  range->addWidget(dtDate2, 1, 1);
  range->addWidget(dtTime2, 1, 2);
  // The Search button spans both rows of the range.
  range->addWidget(BtnSearch, 0, 3, 2, 1);
  range->setColumnStretch(4, 1);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(BtnPlay);
  bottom->addWidget(BtnDownload);
  bottom->addWidget(pb, 1);
  bottom->addWidget(BtnOpen);
  bottom->addWidget(BtnClose);
  auto* all = new QVBoxLayout(this);
  all->addLayout(range);
  all->addWidget(lv, 1);
  all->addLayout(bottom);
  resize(820, 520);

  connect(BtnSearch, &QPushButton::clicked, this, &TFRemoteRecSearchDlg::BtnSearchClick);
  connect(BtnPlay, &QPushButton::clicked, this, &TFRemoteRecSearchDlg::BtnPlayClick);
  connect(BtnDownload, &QPushButton::clicked, this, &TFRemoteRecSearchDlg::BtnDownloadClick);
  connect(BtnOpen, &QPushButton::clicked, this, &TFRemoteRecSearchDlg::BtnOpenClick);
  connect(BtnClose, &QPushButton::clicked, this, &TFRemoteRecSearchDlg::BtnCloseClick);
  connect(lv, &QTreeWidget::itemSelectionChanged, this, &TFRemoteRecSearchDlg::lvSelectItem);
  connect(lv, &QTreeWidget::itemDoubleClicked, this, &TFRemoteRecSearchDlg::lvDblClick);
}

QString TFRemoteRecSearchDlg::FormText(const QString& key, const QString& def) const {
  return lang_ != nullptr ? lang_->ReadFormValue(key, def) : def;
}

// Maps the selected row to `entries_` by its index; with no selection, or a row past `entries_`,
// it returns null.
const vz::TRemoteRecEntry* TFRemoteRecSearchDlg::Selected() const {
  const QList<QTreeWidgetItem*> items = lv->selectedItems();
  if (items.isEmpty()) return nullptr;
  const int row = lv->indexOfTopLevelItem(items.front());
  if (row < 0 || static_cast<size_t>(row) >= entries_.size()) return nullptr;
  return &entries_[static_cast<size_t>(row)];
}

void TFRemoteRecSearchDlg::EnableControls() {
  // The list stays usable during a search and is locked only while downloading; Play is also
  // allowed during a search.
  const bool busy = searching_ || downloading_;
  BtnSearch->setEnabled(!busy);
  lv->setEnabled(!downloading_);
  dtDate1->setEnabled(!busy);
  dtTime1->setEnabled(!busy);
  dtDate2->setEnabled(!busy);
  dtTime2->setEnabled(!busy);
  BtnDownload->setEnabled(!busy && RemoteCanDownload(Selected()));
  BtnPlay->setEnabled(!downloading_ && RemoteCanPlay(Selected()));
}

// Takes ownership of the entries and rebuilds every row. An empty vector clears the list, and
// `Selected` then returns null.
void TFRemoteRecSearchDlg::ShowRows(std::vector<vz::TRemoteRecEntry> entries) {
  entries_ = std::move(entries);
  lv->clear();
  const std::string recording = FormText(QStringLiteral("RecordingText"), QStringLiteral("Recording")).toStdString();
  QList<QTreeWidgetItem*> items;
  for (const TRemoteRow& r : RemoteRows(entries_, recording)) {
    auto* item = new QTreeWidgetItem;
    item->setText(ColNumber, QString::fromStdString(r.Number));
    // Device names are 8-bit: shown as UTF-8 when they are, else Latin-1.
    const QString name = QString::fromUtf8(r.FileName.data(), static_cast<qsizetype>(r.FileName.size()));
    // A UTF-8 decode that yields a replacement character means the name was not UTF-8, so the raw
    // bytes are shown as Latin-1.
    item->setText(ColName, name.contains(QChar::ReplacementCharacter) ? QString::fromLatin1(r.FileName.c_str()) : name);
    item->setText(ColSize, QString::fromStdString(r.Size));
    item->setTextAlignment(ColSize, Qt::AlignRight | Qt::AlignVCenter);
    item->setText(ColStart, QString::fromStdString(r.Start));
    item->setText(ColEnd, QString::fromStdString(r.End));
    item->setText(ColDuration, QString::fromStdString(r.Duration));
    items.push_back(item);
  }
  lv->addTopLevelItems(items);
  EnableControls();
}

void TFRemoteRecSearchDlg::BtnSearchClick() {
  if (searching_ || downloading_) return;
  if (search_.joinable()) search_.join();  // ended: it posted its rows
  // Clearing first leaves no stale rows that could be played or downloaded while the new search
  // runs.
  ShowRows({});
  searching_ = true;
  EnableControls();
  const uint32_t from = SecondsOf(dtDate1, dtTime1);
  const uint32_t to = SecondsOf(dtDate2, dtTime2);
  cancelSearch_.store(false);
  // The worker gets a copy of `target_`, and `SearchDone` may change `target_.WebPort`;
  // `&cancelSearch_` lets `StopWork` interrupt the connection.
  search_ = std::thread([this, target = target_, from, to] {
    pthread_setname_np(pthread_self(), "vzSDK search");
    vz::TRemoteRecConn conn(target, &cancelSearch_);
    vz::TRecSearchList list;
    conn.Search(from, to, list);  // a failed search lists nothing
    // Without a web port from the caller, downloads use the one the device names.
    const bool needPort = target.WebPort < 1 || target.WebPort > 65535;
    // The port is asked for only when the caller gave none and the device did not refuse. For
    // example, `WebPort` 0 and a port of 80 from the device make `SearchDone` set
    // `target_.WebPort` to 80. A result of 0 leaves it unchanged.
    const int webPort = needPort && list.End() != vz::TRecSearchList::TEnd::Refused ? conn.ReadWebPort() : 0;
    std::vector<vz::TRemoteRecEntry> rows = list.Rows();
    // The rows are moved into the queued call and handed over to the GUI thread.
    QMetaObject::invokeMethod(
        this, [this, rows = std::move(rows), webPort]() mutable { SearchDone(std::move(rows), webPort); },
        Qt::QueuedConnection);
  });
}

void TFRemoteRecSearchDlg::SearchDone(std::vector<vz::TRemoteRecEntry> entries, int webPort) {
  searching_ = false;
  if (webPort > 0) target_.WebPort = webPort;
  // Posting is the worker's last step, so this join returns quickly.
  if (search_.joinable()) search_.join();
  ShowRows(std::move(entries));
}

void TFRemoteRecSearchDlg::lvSelectItem() { EnableControls(); }

void TFRemoteRecSearchDlg::lvDblClick(QTreeWidgetItem*) { BtnPlayClick(); }

void TFRemoteRecSearchDlg::BtnPlayClick() {
  const vz::TRemoteRecEntry* e = Selected();
  // Play needs a playable selection, no download in progress, and an opener.
  if (!RemoteCanPlay(e) || downloading_ || !OpenPlayer) return;
  OpenPlayer(target_, *e);
}

void TFRemoteRecSearchDlg::BtnDownloadClick() {
  const vz::TRemoteRecEntry* e = Selected();
  if (!RemoteCanDownload(e) || downloading_ || searching_) return;
  // The size is read before `Start`, which is given the entry's name.
  const uint32_t size = e->FileSize;
  got_.store(0);
  std::string file;
  const bool started = download_.Start(
      target_, e->FileName, downloadFolder_,
      [this](uint64_t got, uint64_t) {
        got_.store(got);
        if (!progressPosted_.exchange(true)) {
          QMetaObject::invokeMethod(this, [this] { ShowProgress(); }, Qt::QueuedConnection);
        }
      },
      [this](vz::TRemoteDownload::TResult result, const std::string& path) {
        // The result and path are copied into the queued call, so `DownloadDone` runs on the GUI
        // thread.
        QMetaObject::invokeMethod(this, [this, result, path] { DownloadDone(static_cast<int>(result), path); },
                                  Qt::QueuedConnection);
      },
      &file);
  // A download that fails to start records Failed with no file and leaves the flags unchanged, so
  // the controls stay as they were.
  if (!started) {
    lastFile_.clear();
    lastResult_ = static_cast<int>(vz::TRemoteDownload::TResult::Failed);
    return;
  }
  lastFile_ = file;
  // -1 marks a download still running, until `DownloadDone` stores the real result.
  lastResult_ = -1;
  downloading_ = true;
  // The gauge counts KiB so that recordings past 2 GiB fit its range.
  pb->setRange(0, static_cast<int>(size / 1024 > 0 ? size / 1024 : 1));
  pb->setValue(0);
  EnableControls();
}

void TFRemoteRecSearchDlg::ShowProgress() {
  progressPosted_.store(false);
  // Progress posted after the download finished is ignored, so the full gauge set by
  // `DownloadDone` stays full.
  if (!downloading_) return;
  const int value = static_cast<int>(got_.load() / 1024);
  // The count is capped at the maximum, because the bytes received can exceed the listed size.
  pb->setValue(value < pb->maximum() ? value : pb->maximum());
}

void TFRemoteRecSearchDlg::DownloadDone(int result, const std::string& file) {
  downloading_ = false;
  lastFile_ = file;
  lastResult_ = result;
  // The gauge is filled whatever the result; `lastResult_` holds the outcome.
  pb->setValue(pb->maximum());
  EnableControls();
}

void TFRemoteRecSearchDlg::BtnOpenClick() {
  // The folder is created first, so the opener always gets a path that exists.
  vz::ForceDir(downloadFolder_);
  if (OpenFolder) OpenFolder(QString::fromStdString(downloadFolder_));
}

void TFRemoteRecSearchDlg::BtnCloseClick() { close(); }

// Runs from both `closeEvent` and the destructor. It sets the cancel flag before joining, so a
// search in progress ends early instead of running to the end.
void TFRemoteRecSearchDlg::StopWork() {
  cancelSearch_.store(true);
  if (search_.joinable()) search_.join();
  download_.Cancel();  // the worker removes its ".part" file
  searching_ = false;
  downloading_ = false;
}

void TFRemoteRecSearchDlg::closeEvent(QCloseEvent* event) {
  StopWork();
  // With both flags reset, the controls are enabled again in case the window is shown again.
  EnableControls();
  QDialog::closeEvent(event);
}

}  // namespace vzsdk
