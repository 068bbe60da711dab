/*
 * Runs the playback search window: a device tree, a date and time range, and a result list from
 * which files are played, converted, or exported as one clip per camera. Searches call OnSearch on
 * the global thread pool and post the results back to the GUI thread, where ShowResults fills the
 * list. A QPointer makes late results drop once the dialog is gone. searching_ and rangeRunning_
 * allow only one search and one range export at a time and decide which buttons are enabled.
 * Playing, converting and asking for a folder go through replaceable callbacks that the
 * constructor sets to defaults.
 */
#include "RecSearchDlg.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QThreadPool>
#include <QTimeEdit>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <map>

#include "AppText.h"
#include "DevTree.h"
#include "DlgReportList.h"
#include "LangForm.h"
#include "LangMgr.h"
#include "RecSearchRows.h"
#include "ToAVIDlg.h"
#include "class_Dbf.h"
#include "class_RangeExport.h"
#include "vzSDK.h"

namespace {

// The cap passed to every search as MaxCount.
constexpr std::size_t kMaxResults = 100;

// Text crosses between Qt and std strings as UTF-8 in both directions.
std::string ToStd(const QString& text) { return text.toUtf8().toStdString(); }
QString FromStd(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<int>(text.size())); }

// Encodes the chosen local date and time as the double that the search query holds.
double LocalDateTime(const QDate& date, const QTime& time) {
  return vz::EncodeLocalDateTime(date.year(), date.month(), date.day(), time.hour(), time.minute(), time.second());
}

// Seconds of the record clock (local wall time counted as if it were UTC).
int64_t RecClock(const QDate& date, const QTime& time) {
  // No zone offset is applied, so one hour later in the edits is always exactly 3600 seconds more,
  // with no daylight-saving jumps.
  return QDateTime(date, time, Qt::UTC).toSecsSinceEpoch();
}

// Filter for PickRecFiles: only paths that name an existing regular file pass.
bool FileExists(const std::string& path) { return QFileInfo(FromStd(path)).isFile(); }

}  // namespace

// The range defaults to the whole of today, 00:00:00 to 23:59:59. The device list loads before
// LangForm, because the language load renames devLst_'s groups and rebuilds the tree from them.
TFRecSearchDlg::TFRecSearchDlg(QWidget* parent, TLangMgr* langMgr, const std::string& programFolder)
    : QDialog(parent), devLst_(programFolder) {
  setWindowTitle(QStringLiteral("File Playback"));
  BuildLayout();
  const QDate today = QDate::currentDate();
  dtDate1->setDate(today);
  dtDate2->setDate(today);
  dtTime1->setTime(QTime(0, 0, 0));
  dtTime2->setTime(QTime(23, 59, 59));
  devLst_.LoadGroups();
  devLst_.LoadDevices();
  DevTree::BuildTree(tvDev, devLst_);

  LangForm = new TLangForm(this, langMgr);
  LangForm->setObjectName(QStringLiteral("LangForm"));
  LangForm->OnLanguageChange = [this](QObject* sender, const QString& language) {
    LangFormLanguageChange(sender, language);
  };
  LangForm->LoadLanguage();

  // Default player: the list is encoded for the file system and passed to vzFile_PlayFile, with 1
  // for queue play and 0 for synchronised play.
  OnPlayFile = [](const QString& list, bool queue, int lang) {
    const QByteArray names = QFile::encodeName(list);
    vzFile_PlayFile(names.constData(), queue ? 1 : 0, 1, lang, 0, 0, 0);
  };
  // Default folder question: a non-blocking directory picker that deletes itself when closed and
  // calls answer only when a folder is chosen; cancelling never calls it.
  OnAskFolder = [this](const QString& title, std::function<void(const QString&)> answer) {
    auto* fd = new QFileDialog(this, title);
    fd->setFileMode(QFileDialog::Directory);
    fd->setOption(QFileDialog::ShowDirsOnly);
    fd->setAttribute(Qt::WA_DeleteOnClose);
    connect(fd, &QFileDialog::fileSelected, this, [answer](const QString& f) { answer(f); });
    fd->open();
  };
  // Default export: a self-deleting TFToAVIDlg for the chosen files and folder, titled with the
  // button's current text.
  OnOpenExport = [this](const QStringList& sources, const QString& folder) {
    auto* dlg = new TFToAVIDlg(this, nullptr, sources, folder);
    dlg->setWindowTitle(BtnToAVI->text());
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    dlg->open();
  };

  connect(tvDev, &QTreeWidget::currentItemChanged, this, &TFRecSearchDlg::tvDevChange);
  connect(BtnSearch, &QPushButton::clicked, this, &TFRecSearchDlg::BtnSearchClick);
  connect(BtnSearchAll, &QPushButton::clicked, this, &TFRecSearchDlg::BtnSearchAllClick);
  connect(BtnPlay, &QPushButton::clicked, this, &TFRecSearchDlg::BtnPlayClick);
  connect(BtnToAVI, &QPushButton::clicked, this, &TFRecSearchDlg::BtnToAVIClick);
  connect(BtnExportRange, &QPushButton::clicked, this, &TFRecSearchDlg::BtnExportRangeClick);
  connect(BtnClose, &QPushButton::clicked, this, &QDialog::reject);
  // Sets BtnSearch for whatever node BuildTree left current.
  tvDevChange();
}

TFRecSearchDlg::~TFRecSearchDlg() {
  // A range export still running stops at its next frame; its result is
  // dropped (the dialog is gone), its file finished and summed.
  if (rangeCancel_) rangeCancel_->store(true);
}

// Places the device tree on the left. On the right are the search box, the six-column result list
// and the action row. Object names let the language files find each control.
void TFRecSearchDlg::BuildLayout() {
  tvDev = new QTreeWidget(this);
  tvDev->setObjectName(QStringLiteral("tvDev"));
  tvDev->setHeaderHidden(true);
  tvDev->setMinimumWidth(200);

  lv = new QTreeWidget(this);
  lv->setObjectName(QStringLiteral("lv"));
  // The columns follow the order ShowResults fills: index, file name (which ListedPaths reads back
  // as the path), size, start, end and length.
  vz::SetupReportList(lv, {QStringLiteral("Index"), QStringLiteral("FileName"), QStringLiteral("FileSize"),
                       QStringLiteral("StartTime"), QStringLiteral("EndTime"), QStringLiteral("TimeLen")},
                      QAbstractItemView::SingleSelection);
  lv->setColumnWidth(0, 60);
  lv->setColumnWidth(1, 380);
  lv->setColumnWidth(2, 90);
  lv->setColumnWidth(3, 150);
  lv->setColumnWidth(4, 150);
  lv->setMinimumSize(900, 360);

  auto* gb = new QGroupBox(this);
  cbRecType = new QComboBox(gb);
  cbRecType->setObjectName(QStringLiteral("cbRecType"));
  cbRecType->addItems({QStringLiteral("Normal"), QStringLiteral("Alarm")});
  dtDate1 = new QDateEdit(gb);
  dtDate1->setObjectName(QStringLiteral("dtDate1"));
  dtDate2 = new QDateEdit(gb);
  dtDate2->setObjectName(QStringLiteral("dtDate2"));
  for (QDateEdit* d : {dtDate1, dtDate2}) {
    d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    d->setCalendarPopup(true);
    d->setMinimumWidth(125);
  }
  dtTime1 = new QTimeEdit(gb);
  dtTime1->setObjectName(QStringLiteral("dtTime1"));
  dtTime2 = new QTimeEdit(gb);
  dtTime2->setObjectName(QStringLiteral("dtTime2"));
  for (QTimeEdit* t : {dtTime1, dtTime2}) t->setDisplayFormat(QStringLiteral("HH:mm:ss"));
  auto* lblFrom = new QLabel(QStringLiteral("From:"), gb);
  lblFrom->setObjectName(QStringLiteral("lblFrom"));
  auto* lblTo = new QLabel(QStringLiteral("To:"), gb);
  lblTo->setObjectName(QStringLiteral("lblTo"));
  BtnSearch = new QPushButton(QStringLiteral("Search"), gb);
  BtnSearch->setObjectName(QStringLiteral("BtnSearch"));
  BtnSearchAll = new QPushButton(QStringLiteral("Search all"), gb);
  BtnSearchAll->setObjectName(QStringLiteral("BtnSearchAll"));
  auto* g = new QGridLayout(gb);
  g->addWidget(cbRecType, 0, 0);
  g->addWidget(lblFrom, 0, 1);
  g->addWidget(dtDate1, 0, 2);
  g->addWidget(dtTime1, 0, 3);
  g->addWidget(BtnSearch, 0, 5);
  g->addWidget(lblTo, 1, 1);
  g->addWidget(dtDate2, 1, 2);
  g->addWidget(dtTime2, 1, 3);
  g->addWidget(BtnSearchAll, 1, 5);
  g->setColumnStretch(4, 1);

  rbQueuePlay = new QRadioButton(QStringLiteral("Queue play"), this);
  rbQueuePlay->setObjectName(QStringLiteral("rbQueuePlay"));
  rbSynchPlay = new QRadioButton(QStringLiteral("Synchronised play"), this);
  rbSynchPlay->setObjectName(QStringLiteral("rbSynchPlay"));
  // Synchronised play is the default; BtnPlayClick passes only whether queue play is checked.
  rbSynchPlay->setChecked(true);
  BtnPlay = new QPushButton(QStringLiteral("Play"), this);
  BtnPlay->setObjectName(QStringLiteral("BtnPlay"));
  BtnToAVI = new QPushButton(QStringLiteral("To AVI"), this);
  BtnToAVI->setObjectName(QStringLiteral("BtnToAVI"));
  cbRangeFormat = new QComboBox(this);
  cbRangeFormat->setObjectName(QStringLiteral("cbRangeFormat"));
  // Index 1 selects MKV and any other index MP4; see BtnExportRangeClick.
  cbRangeFormat->addItems({QStringLiteral("MP4"), QStringLiteral("MKV")});
  BtnExportRange = new QPushButton(QStringLiteral("Export range"), this);
  BtnExportRange->setObjectName(QStringLiteral("BtnExportRange"));
  BtnClose = new QPushButton(QStringLiteral("Close"), this);
  BtnClose->setObjectName(QStringLiteral("BtnClose"));
  MsgLabel = new QLabel(this);
  MsgLabel->setObjectName(QStringLiteral("MsgLabel"));

  auto* actions = new QHBoxLayout;
  actions->addWidget(rbQueuePlay);
  actions->addWidget(rbSynchPlay);
  actions->addWidget(BtnPlay);
  actions->addSpacing(16);
  actions->addWidget(BtnToAVI);
  actions->addSpacing(16);
  actions->addWidget(cbRangeFormat);
  actions->addWidget(BtnExportRange);
  actions->addWidget(MsgLabel, 1);
  actions->addWidget(BtnClose);
  auto* right = new QVBoxLayout;
  right->addWidget(gb);
  right->addWidget(lv, 1);
  right->addLayout(actions);
  auto* top = new QHBoxLayout(this);
  top->addWidget(tvDev);
  top->addLayout(right, 1);
}

// Looks up a message in the current language and falls back to the given UTF-8 text when the
// lookup is empty.
QString TFRecSearchDlg::Text(const char* key, const char* fallback) const {
  const QString t = LangForm->GetMsg(QString::fromLatin1(key));
  return t.isEmpty() ? QString::fromUtf8(fallback) : t;
}

void TFRecSearchDlg::LangFormLanguageChange(QObject*, const QString&) {
  // The selected kind is kept across the refill and reset to 0 when the new list is too short for
  // it.
  const int index = cbRecType->currentIndex();
  // The text splits on '/', so "A/B" gives two kinds. An empty text leaves the current items in
  // place.
  const QString items = LangForm->GetMsg(QStringLiteral("cbRecType.Text"), 1);
  if (!items.isEmpty()) {
    cbRecType->clear();
    cbRecType->addItems(items.split(QLatin1Char('/')));
  }
  cbRecType->setCurrentIndex(index >= 0 && index < cbRecType->count() ? index : 0);
  // The group names follow the language, as on the console (not saved here).
  vz::SetField(devLst_.Groups[0].Name, ToStd(Text("GroupNoUsed", "GroupNoUsed")));
  // The name pattern gets the group number as its one substitution. Group 0 has its own name, and
  // groups 1 to kMaxGroup get the numbered one; the tree is then rebuilt to show them.
  const std::string groupName = ToStd(Text("GroupName", "Group %d"));
  for (int i = 1; i <= vz::kMaxGroup; ++i) {
    vz::SetField(devLst_.Groups[i].Name, SubstituteText(groupName, {std::to_string(i)}));
  }
  DevTree::BuildTree(tvDev, devLst_);
}

// Search by device is enabled only for a child node whose id is found in devLst_, and never while
// a search runs; Search all depends on searching_ alone.
void TFRecSearchDlg::tvDevChange() {
  const QTreeWidgetItem* node = tvDev->currentItem();
  const bool device = node != nullptr && node->parent() != nullptr && devLst_.FindById(DevTree::NodeId(node)) != nullptr;
  BtnSearch->setEnabled(device && !searching_);
}

// Kind is the list index plus one, so Normal is 1 and Alarm is 2 in the default list. With all
// set, or when the node's record cannot be copied, address, channel and port keep their defaults,
// which gives the same query Search all builds.
TRecSearchQuery TFRecSearchDlg::Query(bool all) const {
  TRecSearchQuery q;
  q.From = LocalDateTime(dtDate1->date(), dtTime1->time());
  q.To = LocalDateTime(dtDate2->date(), dtTime2->time());
  q.Kind = cbRecType->currentIndex() + 1;
  q.MaxCount = kMaxResults;
  if (!all) {
    const QTreeWidgetItem* node = tvDev->currentItem();
    TDevRecord r;
    if (node != nullptr && devLst_.CopyById(DevTree::NodeId(node), r)) {
      q.DevIP = r.DevIP;
      q.Chl = r.Chl;
      q.Port = r.DataPort;
    }
  }
  return q;
}

void TFRecSearchDlg::BtnSearchClick() {
  // Checking the button state makes a direct call do nothing while no device is chosen or a search
  // is running.
  if (!BtnSearch->isEnabled()) return;
  RunSearch(Query(false));
}

void TFRecSearchDlg::BtnSearchAllClick() { RunSearch(Query(true)); }

// The list clears even when no search can run. Both buttons are disabled before the pool task
// starts and come back only in ShowResults, so a second search cannot overlap the first.
void TFRecSearchDlg::RunSearch(const TRecSearchQuery& query) {
  if (searching_) return;
  lv->clear();
  if (!OnSearch) return;  // no storage manager: nothing to list
  searching_ = true;
  BtnSearch->setEnabled(false);
  BtnSearchAll->setEnabled(false);
  QPointer<TFRecSearchDlg> self(this);
  // The callback is copied into the task, so it must be callable from a pool thread, and replacing
  // OnSearch later does not touch the running search.
  TSearchEvent search = OnSearch;
  QThreadPool::globalInstance()->start([self, search, query] {
    std::vector<TRecSearchResult> results = search(query);
    // Results are queued to qApp's GUI thread. If the dialog has been destroyed meanwhile, self is
    // null and the results are dropped.
    QMetaObject::invokeMethod(qApp, [self, results = std::move(results)] {
      if (self) self->ShowResults(results);
    }, Qt::QueuedConnection);
  });
}

// Ends the search state first: Search all is enabled again and tvDevChange decides Search. Each
// row is checkable and starts unchecked, with its six texts from RecSearchRows, which receives the
// translated Recording text.
void TFRecSearchDlg::ShowResults(const std::vector<TRecSearchResult>& results) {
  searching_ = false;
  BtnSearchAll->setEnabled(true);
  tvDevChange();
  lv->clear();
  for (const vz::TRecSearchRow& row : vz::RecSearchRows(results, ToStd(Text("Recording", "Recording")))) {
    auto* item = new QTreeWidgetItem(lv);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(0, Qt::Unchecked);
    const std::string* cols[] = {&row.Index, &row.FileName, &row.FileSize, &row.StartTime, &row.EndTime, &row.TimeLen};
    for (int c = 0; c < 6; ++c) item->setText(c, FromStd(*cols[c]));
  }
}

// Column 1 of each row in list order, the same order that Ticked and SelectedRow use for their
// indexes.
std::vector<std::string> TFRecSearchDlg::ListedPaths() const {
  std::vector<std::string> out;
  for (int i = 0; i < lv->topLevelItemCount(); ++i) out.push_back(ToStd(lv->topLevelItem(i)->text(1)));
  return out;
}

std::vector<bool> TFRecSearchDlg::Ticked() const {
  std::vector<bool> out;
  for (int i = 0; i < lv->topLevelItemCount(); ++i) out.push_back(lv->topLevelItem(i)->checkState(0) == Qt::Checked);
  return out;
}

// Returns -1 when there is no current row or when the current row is not selected.
int TFRecSearchDlg::SelectedRow() const {
  const QTreeWidgetItem* cur = lv->currentItem();
  return cur != nullptr && cur->isSelected() ? lv->indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(cur)) : -1;
}

void TFRecSearchDlg::BtnPlayClick() {
  // PickRecFiles chooses among the ticked rows and the selected row, without an existence filter.
  // The dialog hides while each file is logged and the list goes to the player, then shows again.
  const std::vector<std::string> files = vz::PickRecFiles(ListedPaths(), Ticked(), SelectedRow(), {});
  hide();
  for (const std::string& f : files) {
    if (OnWriteLog) OnWriteLog(FromStd(f));
  }
  if (OnPlayFile) OnPlayFile(FromStd(vz::PlayFileList(files)), rbQueuePlay->isChecked(), LangMgr().CurrentID());
  show();
}

void TFRecSearchDlg::BtnToAVIClick() {
  // Only files that exist on disk are offered; with none, or without a folder callback, nothing
  // opens. The export starts only if a non-empty folder comes back while the dialog still exists.
  const std::vector<std::string> files = vz::PickRecFiles(ListedPaths(), Ticked(), SelectedRow(), FileExists);
  if (files.empty() || !OnAskFolder) return;
  QStringList sources;
  for (const std::string& f : files) sources << FromStd(f);
  QPointer<TFRecSearchDlg> self(this);
  OnAskFolder(Text("AVIPath", "Choose the folder for the AVI files"), [self, sources](const QString& folder) {
    if (self && !folder.isEmpty() && self->OnOpenExport) self->OnOpenExport(sources, folder);
  });
}

// The cameras of the listed files: a recorder keeps each camera's files in
// a folder of its own ("ADDRESS_PORT"), so the folder names the camera.
void TFRecSearchDlg::BtnExportRangeClick() {
  // Only one range export runs at a time.
  if (rangeRunning_ || !OnAskFolder) return;
  std::map<std::string, vz::TRangeCamera> byFolder;
  // Every listed row counts as ticked and none as selected, so each existing file is grouped.
  // Files that share a folder form one camera named after that folder, and std::map keeps the
  // cameras in folder path order.
  for (const std::string& p : vz::PickRecFiles(ListedPaths(), std::vector<bool>(static_cast<std::size_t>(lv->topLevelItemCount()), true), -1, FileExists)) {
    const QFileInfo fi(FromStd(p));
    const std::string key = ToStd(fi.absolutePath());
    vz::TRangeCamera& cam = byFolder[key];
    cam.Name = ToStd(fi.absoluteDir().dirName());
    cam.Files.push_back(p);
  }
  if (byFolder.empty()) return;
  std::vector<vz::TRangeCamera> cams;
  for (auto& [k, c] : byFolder) cams.push_back(std::move(c));
  // Both ends use the record clock, unlike Query, which uses LocalDateTime.
  const int64_t from = RecClock(dtDate1->date(), dtTime1->time());
  const int64_t to = RecClock(dtDate2->date(), dtTime2->time());
  const vz::TRangeFormat format = cbRangeFormat->currentIndex() == 1 ? vz::TRangeFormat::Mkv : vz::TRangeFormat::Mp4;
  QPointer<TFRecSearchDlg> self(this);
  OnAskFolder(Text("AVIPath", "Choose the folder for the export"), [self, cams, from, to, format](const QString& folder) {
    // Checked again because the state may have changed while the folder dialog was open.
    if (!self || folder.isEmpty() || self->rangeRunning_) return;
    self->rangeRunning_ = true;
    self->BtnExportRange->setEnabled(false);
    self->MsgLabel->clear();
    // Each export gets a fresh flag, kept in rangeCancel_ so the destructor can stop this run.
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    self->rangeCancel_ = cancel;
    // Target paths are worked out on the GUI thread, one per camera, indexed like cams.
    const std::vector<std::string> targets = vz::TRangeExport::Targets(cams, from, to, format, ToStd(folder));
    QThreadPool::globalInstance()->start([self, cams, from, to, format, targets, cancel] {
      int ok = 0;
      // Cameras export in order until the flag is set. Each one that does not end Failed is
      // counted, so stopping early leaves the later cameras uncounted.
      for (std::size_t i = 0; i < cams.size() && !cancel->load(); ++i) {
        vz::TRangeExport ex;
        if (ex.Export(cams[i], from, to, format, targets[i], *cancel).Result != vz::TConvertResult::Failed) ++ok;
      }
      // The result is success only when every camera was counted.
      const bool all = ok == static_cast<int>(cams.size());
      // On the GUI thread the button comes back, the outcome is shown and OnRangeExported is
      // called. A destroyed dialog gets none of this.
      QMetaObject::invokeMethod(qApp, [self, all] {
        if (!self) return;
        self->rangeRunning_ = false;
        self->BtnExportRange->setEnabled(true);
        self->MsgLabel->setText(all ? self->Text("MsgSucceed", "Succeeded") : self->Text("MsgFailure", "Failed"));
        if (self->OnRangeExported) self->OnRangeExported();
      }, Qt::QueuedConnection);
    });
  });
}
