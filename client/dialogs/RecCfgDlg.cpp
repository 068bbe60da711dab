/*
 * Builds the record settings window and keeps its controls in step with the dialog's own device
 * list, disk table and storage roots. The constructor lays out the controls, loads the language,
 * loads groups and devices into list_ and fills the tree. Selecting a node runs tvDevChange, which
 * copies that channel's style, stream and weekly plan into the controls with loading_ set, so the
 * signals this raises do not write anything back. Edits to a radio button, the stream list or a
 * grid cell go through RecCfgChange into list_ at once. Adding or removing a root updates Roots
 * and DiskTable and refills the disk list; OK stores the check marks and applies list_'s schedules
 * to AppList.
 */
#include "RecCfgDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "DevTree.h"
#include "LangForm.h"
#include "RecCfgLogic.h"
#include "class_DevLst.h"

namespace {

// Item data role on the disk list's first column that holds the slot number; BtnRemoveRootClick
// reads it back.
constexpr int kSlotRole = Qt::UserRole + 1;
// Hours per plan row. Column 0 holds the day labels, so the grid has kHours + 1 = 25 columns.
constexpr int kHours = 24;
// Days in the weekly plan. Row 0 holds the hour numbers, so the grid has kDays + 1 = 8 rows, and
// each day's hours are bits 0 to 23 of one Plan entry.
constexpr int kDays = 7;

// Converts through fromStdString, which reads the bytes as UTF-8.
QString Q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

// Order matters here. The controls must exist before LangForm loads texts into them, and the tree
// is filled only after list_ has loaded, so tvDevChange can read the current node's record. The
// signals are connected after this first fill, so filling the controls here runs none of the
// handlers.
TFRecCfgDlg::TFRecCfgDlg(QWidget* parent, const std::string& devFolder, TLangMgr* langMgr)
    : QDialog(parent), list_(std::make_unique<TDevLst>(devFolder)) {
  setWindowTitle(QStringLiteral("Record Configuration"));
  BuildLayout();
  LangForm = new TLangForm(this, langMgr);
  LangForm->setObjectName(QStringLiteral("LangForm"));
  // A language change refills the stream list and the week labels, then reloads the controls from
  // the selected channel.
  LangForm->OnLanguageChange = [this](QObject*, const QString&) { LangFormLanguageChange(); };
  LangForm->LoadLanguage();
  // list_ is the dialog's own copy. Schedules edited here reach AppList only in BtnOKClick.
  list_->LoadGroups();
  list_->LoadDevices();
  DevTree::BuildTree(tvDev, *list_);
  // Sets the controls for whatever node BuildTree left current. With no current node, the schedule
  // box stays disabled.
  tvDevChange();

  connect(tvDev, &QTreeWidget::currentItemChanged, this, [this] { tvDevChange(); });
  // Only the button being turned on acts, so a change of style runs RecCfgChange once rather than
  // once per toggled button.
  for (QRadioButton* rb : {rb_RecManual, rb_RecAuto, rb_RecPlan})
    connect(rb, &QRadioButton::toggled, this, [this](bool on) {
      if (on) RecCfgChange();
    });
  connect(cbStreamType, &QComboBox::currentIndexChanged, this, [this] { RecCfgChange(); });
  connect(Grid, &QTableWidget::cellClicked, this, &TFRecCfgDlg::GridClick);
  connect(BtnSameGroup, &QPushButton::clicked, this, &TFRecCfgDlg::BtnSameGroupClick);
  connect(BtnSameAll, &QPushButton::clicked, this, &TFRecCfgDlg::BtnSameAllClick);
  connect(BtnAddRoot, &QPushButton::clicked, this, &TFRecCfgDlg::BtnAddRootClick);
  connect(BtnRemoveRoot, &QPushButton::clicked, this, &TFRecCfgDlg::BtnRemoveRootClick);
  // RootDialog opens without blocking in BtnAddRootClick, and the chosen folder arrives here.
  // AddRoot's result is not used.
  connect(RootDialog, &QFileDialog::fileSelected, this, [this](const QString& folder) { AddRoot(folder); });
  connect(BtnOK, &QPushButton::clicked, this, &TFRecCfgDlg::BtnOKClick);
  connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TFRecCfgDlg::~TFRecCfgDlg() = default;

// Creates each control with an object name that the language files can find. The disk group holds
// the roots list with its buttons, the two length spin boxes and the alarm check box. The schedule
// group holds the style buttons, the stream list, the plan grid and the copy buttons. Both groups
// sit to the right of the device tree.
void TFRecCfgDlg::BuildLayout() {
  tvDev = new QTreeWidget(this);
  tvDev->setObjectName(QStringLiteral("tvDev"));
  tvDev->setHeaderHidden(true);
  tvDev->setMinimumWidth(170);

  gbDiskCfg = new QGroupBox(QStringLiteral("Disk"), this);
  gbDiskCfg->setObjectName(QStringLiteral("gbDiskCfg"));
  lvRecPath = new QTreeWidget(gbDiskCfg);
  lvRecPath->setObjectName(QStringLiteral("lvRecPath"));
  lvRecPath->setRootIsDecorated(false);
  lvRecPath->setHeaderLabels({QStringLiteral("Path"), QStringLiteral("TotalSpace(G)"), QStringLiteral("TotalFree(G)"),
                              QStringLiteral("Folder")});
  lvRecPath->setColumnWidth(0, 80);
  lvRecPath->setColumnWidth(1, 100);
  lvRecPath->setColumnWidth(2, 100);
  lvRecPath->setMinimumWidth(520);
  lvRecPath->setMinimumHeight(110);
  BtnAddRoot = new QPushButton(QStringLiteral("Add"), gbDiskCfg);
  BtnAddRoot->setObjectName(QStringLiteral("BtnAddRoot"));
  BtnRemoveRoot = new QPushButton(QStringLiteral("Remove"), gbDiskCfg);
  BtnRemoveRoot->setObjectName(QStringLiteral("BtnRemoveRoot"));
  edtRecTimeLenNml = new QSpinBox(gbDiskCfg);
  edtRecTimeLenNml->setObjectName(QStringLiteral("edtRecTimeLenNml"));
  // Normal files run from 10 s to 10800 s (three hours), in steps of one minute.
  edtRecTimeLenNml->setRange(10, 10800);
  edtRecTimeLenNml->setSingleStep(60);
  auto* lblNml = new QLabel(QStringLiteral("Normal record length (s):"), gbDiskCfg);
  lblNml->setBuddy(edtRecTimeLenNml);
  edtRecTimeLenAlm = new QSpinBox(gbDiskCfg);
  edtRecTimeLenAlm->setObjectName(QStringLiteral("edtRecTimeLenAlm"));
  // Alarm files run from 10 s to 600 s, in steps of five seconds.
  edtRecTimeLenAlm->setRange(10, 600);
  edtRecTimeLenAlm->setSingleStep(5);
  auto* lblAlm = new QLabel(QStringLiteral("Alarm record length (s):"), gbDiskCfg);
  lblAlm->setBuddy(edtRecTimeLenAlm);
  ChkAlarmAutoRec = new QCheckBox(QStringLiteral("Record on alarm"), gbDiskCfg);
  ChkAlarmAutoRec->setObjectName(QStringLiteral("ChkAlarmAutoRec"));
  auto* rootButtons = new QVBoxLayout;
  rootButtons->addWidget(BtnAddRoot);
  rootButtons->addWidget(BtnRemoveRoot);
  rootButtons->addStretch(1);
  auto* disk = new QGridLayout(gbDiskCfg);
  disk->addWidget(lvRecPath, 0, 0, 1, 4);
  disk->addLayout(rootButtons, 0, 4);
  disk->addWidget(lblNml, 1, 0);
  disk->addWidget(edtRecTimeLenNml, 1, 1);
  disk->addWidget(lblAlm, 1, 2);
  disk->addWidget(edtRecTimeLenAlm, 1, 3);
  disk->addWidget(ChkAlarmAutoRec, 2, 0, 1, 4);

  gbRecCfg = new QGroupBox(QStringLiteral("Schedule"), this);
  gbRecCfg->setObjectName(QStringLiteral("gbRecCfg"));
  rb_RecManual = new QRadioButton(QStringLiteral("Manual"), gbRecCfg);
  rb_RecManual->setObjectName(QStringLiteral("rb_RecManual"));
  rb_RecAuto = new QRadioButton(QStringLiteral("Auto"), gbRecCfg);
  rb_RecAuto->setObjectName(QStringLiteral("rb_RecAuto"));
  rb_RecPlan = new QRadioButton(QStringLiteral("Plan"), gbRecCfg);
  rb_RecPlan->setObjectName(QStringLiteral("rb_RecPlan"));
  cbStreamType = new QComboBox(gbRecCfg);
  cbStreamType->setObjectName(QStringLiteral("cbStreamType"));
  cbStreamType->addItems({QStringLiteral("Pri.stream"), QStringLiteral("Sec.stream")});
  // Row 0 and column 0 are headers, so day d and hour h sit at cell (d + 1, h + 1).
  Grid = new QTableWidget(kDays + 1, kHours + 1, gbRecCfg);
  Grid->setObjectName(QStringLiteral("Grid"));
  Grid->horizontalHeader()->hide();
  Grid->verticalHeader()->hide();
  Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  Grid->setSelectionMode(QAbstractItemView::NoSelection);
  Grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Grid->horizontalHeader()->setMinimumSectionSize(16);
  Grid->verticalHeader()->setMinimumSectionSize(16);
  Grid->setColumnWidth(0, 60);
  for (int c = 1; c <= kHours; ++c) Grid->setColumnWidth(c, 16);
  for (int r = 0; r <= kDays; ++r) Grid->setRowHeight(r, 16);
  // Each cell gets an item up front, so later code calls Grid->item(r, c) without a null check.
  // Header cells take the button colour to stand apart.
  for (int r = 0; r <= kDays; ++r)
    for (int c = 0; c <= kHours; ++c) {
      auto* cell = new QTableWidgetItem;
      cell->setTextAlignment(Qt::AlignCenter);
      if (r == 0 || c == 0) cell->setBackground(palette().button());
      Grid->setItem(r, c, cell);
    }
  // The header row shows hours 0 to 23 in columns 1 to 24.
  for (int h = 0; h < kHours; ++h) Grid->item(0, h + 1)->setText(QString::number(h));
  // Two-digit hours fit a 16-pixel cell only in a small face, never elided.
  QFont small = Grid->font();
  small.setPixelSize(9);
  Grid->setFont(small);
  Grid->setTextElideMode(Qt::ElideNone);
  // The size fits exactly: 60 + 16 * 24 = 444 pixels wide and 16 * 8 = 128 high, plus the frame on
  // both sides. With the scroll bars off, the whole week shows without scrolling.
  Grid->setFixedSize(60 + 16 * kHours + 2 * Grid->frameWidth(), 16 * (kDays + 1) + 2 * Grid->frameWidth());
  // This runs before LangForm exists, so the labels come from empty text here; loading the
  // language sets them again.
  SetWeekLabels();
  BtnSameGroup = new QPushButton(QStringLiteral("Group Same"), gbRecCfg);
  BtnSameGroup->setObjectName(QStringLiteral("BtnSameGroup"));
  BtnSameAll = new QPushButton(QStringLiteral("All Same"), gbRecCfg);
  BtnSameAll->setObjectName(QStringLiteral("BtnSameAll"));
  auto* styles = new QHBoxLayout;
  styles->addWidget(rb_RecManual);
  styles->addWidget(rb_RecAuto);
  styles->addWidget(rb_RecPlan);
  styles->addStretch(1);
  styles->addWidget(cbStreamType);
  auto* copies = new QHBoxLayout;
  copies->addStretch(1);
  copies->addWidget(BtnSameGroup);
  copies->addWidget(BtnSameAll);
  auto* sched = new QVBoxLayout(gbRecCfg);
  sched->addLayout(styles);
  sched->addWidget(Grid);
  sched->addLayout(copies);

  BtnOK = new QPushButton(QStringLiteral("OK"), this);
  BtnOK->setObjectName(QStringLiteral("BtnOK"));
  BtnOK->setDefault(true);
  BtnCancel = new QPushButton(QStringLiteral("Cancel"), this);
  BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(BtnOK);
  buttons->addWidget(BtnCancel);
  auto* right = new QVBoxLayout;
  right->addWidget(gbDiskCfg);
  right->addWidget(gbRecCfg);
  right->addLayout(buttons);
  auto* root = new QHBoxLayout(this);
  root->addWidget(tvDev, 1);
  root->addLayout(right, 0);

  // A single folder picker is reused for each Add. Being window-modal, open() returns at once and
  // the answer comes through fileSelected.
  RootDialog = new QFileDialog(this);
  RootDialog->setObjectName(QStringLiteral("RootDialog"));
  RootDialog->setFileMode(QFileDialog::Directory);
  RootDialog->setOption(QFileDialog::ShowDirsOnly, true);
  RootDialog->setWindowModality(Qt::WindowModal);
}

// Takes the language's Weeks text, or empty text while LangForm is not yet made, and lets
// vz::WeekLabels turn it into labels. Indexes 0 to kDays are read, one per grid row, with row 0
// being the corner cell, so WeekLabels must return at least eight.
void TFRecCfgDlg::SetWeekLabels() {
  const QString text = LangForm != nullptr ? LangForm->ReadFormValue(QStringLiteral("Weeks"), QString()) : QString();
  const auto labels = vz::WeekLabels(text.toStdString());
  for (int r = 0; r <= kDays; ++r) Grid->item(r, 0)->setText(Q(labels[static_cast<size_t>(r)]));
}

// loading_ is saved and restored rather than cleared, so a caller that already set it keeps it
// set.
void TFRecCfgDlg::LangFormLanguageChange() {
  const QString items = LangForm->ReadFormValue(QStringLiteral("cbStreamType.Text"), QString());
  if (!items.isEmpty()) {
    const bool wasLoading = loading_;
    loading_ = true;  // refilling the list is no edit of the record
    // Clearing and refilling the list emits currentIndexChanged, which RecCfgChange ignores while
    // loading_ is set.
    cbStreamType->clear();
    cbStreamType->addItems(items.split(QLatin1Char('/')));
    // Index 0 is only a placeholder; tvDevChange below restores the selected channel's own stream.
    cbStreamType->setCurrentIndex(0);
    loading_ = wasLoading;
  }
  SetWeekLabels();
  tvDevChange();
}

// Rebuilds the list from scratch. Each slot for which Roots reports a root gets one row, showing
// its letter path, the check mark and sizes held in DiskTable, and the root folder. Slots without
// a root get no row, so row index and slot can differ, which is why the slot is stored under
// kSlotRole.
void TFRecCfgDlg::FillDiskList() {
  lvRecPath->clear();
  const TDiskTable t(DiskTable);
  for (int slot = 0; slot < TDiskTable::kSlotCount; ++slot) {
    if (!Roots.SlotPresent(slot)) continue;
    auto* item = new QTreeWidgetItem(lvRecPath);
    item->setText(0, QString(QChar(TDiskTable::Letter(slot))) + QStringLiteral(":/Rec/"));
    item->setData(0, kSlotRole, slot);
    item->setCheckState(0, t.Selected(slot) ? Qt::Checked : Qt::Unchecked);
    // Sizes are held in megabytes and shown through GigabytesText.
    item->setText(1, Q(vz::GigabytesText(t.TotalMB(slot))));
    item->setText(2, Q(vz::GigabytesText(t.FreeMB(slot))));
    item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
    item->setText(3, Q(Roots.Root(slot)));
  }
}

// Returns the record behind the current tree node. It returns null when there is no current node,
// when the node is top-level, or when the node's id is 0 or not found in list_.
TDevRecord* TFRecCfgDlg::Selected() {
  QTreeWidgetItem* node = tvDev->currentItem();
  if (node == nullptr || node->parent() == nullptr) return nullptr;
  const uint32_t id = DevTree::NodeId(node);
  return id != 0 ? list_->FindById(id) : nullptr;
}

void TFRecCfgDlg::SetGridEnabled(bool on) { Grid->setEnabled(on); }

void TFRecCfgDlg::ClearGrid() {
  for (int r = 1; r <= kDays; ++r)
    for (int c = 1; c <= kHours; ++c) Grid->item(r, c)->setText(QString());
}

// loading_ stays set for the whole fill, so the radio, combo and grid changes made here do not run
// RecCfgChange and write half-set controls back. The schedule box is disabled first and enabled
// only when a record is found, so a non-channel node leaves the last values shown but inert.
void TFRecCfgDlg::tvDevChange() {
  loading_ = true;
  gbRecCfg->setEnabled(false);
  const TDevRecord* r = Selected();
  if (r != nullptr) {
    gbRecCfg->setEnabled(true);
    // A stored stream index beyond the list falls back to 0; in the same way, a style above 2
    // shows as Manual.
    cbStreamType->setCurrentIndex(r->RecStreamType < cbStreamType->count() ? r->RecStreamType : 0);
    QRadioButton* styles[3] = {rb_RecManual, rb_RecAuto, rb_RecPlan};
    styles[r->RecStyle <= 2 ? r->RecStyle : 0]->setChecked(true);
    SetGridEnabled(r->RecStyle == 2);
    // Each day's Plan entry is a bit mask: bit h set shows Y in hour h. For example, Plan[0] =
    // 0x300 marks hours 8 and 9 of the first day.
    for (int d = 0; d < kDays; ++d)
      for (int h = 0; h < kHours; ++h)
        Grid->item(d + 1, h + 1)->setText((static_cast<uint32_t>(r->Plan[d]) >> h & 1u) != 0 ? QStringLiteral("Y")
                                                                                           : QString());
  }
  loading_ = false;
}

// Clicks on header cells, outside the 7 by 24 area, or while the grid is disabled (any style but
// Plan) do nothing. Otherwise the cell flips between Y and empty, and the whole schedule of the
// record is stored again.
void TFRecCfgDlg::GridClick(int row, int column) {
  if (row < 1 || row > kDays || column < 1 || column > kHours || !Grid->isEnabled()) return;
  QTableWidgetItem* cell = Grid->item(row, column);
  cell->setText(cell->text().isEmpty() ? QStringLiteral("Y") : QString());
  RecCfgChange();
}

// Rebuilds style, stream and plan from the controls and stores them in list_ through SetSchedule.
// Nothing happens while a fill runs or when no channel is selected.
void TFRecCfgDlg::RecCfgChange() {
  if (loading_) return;
  TDevRecord* r = Selected();
  if (r == nullptr) return;
  // Style codes are 0 for manual, 1 for auto and 2 for plan, matching the button order used in
  // tvDevChange.
  const uint8_t style = rb_RecPlan->isChecked() ? 2 : rb_RecAuto->isChecked() ? 1 : 0;
  // currentIndex is -1 while the list is empty, and max turns that into 0.
  const uint8_t stream = static_cast<uint8_t>(std::max(0, cbStreamType->currentIndex()));
  SetGridEnabled(style == 2);
  // The plan starts all clear, so any style other than Plan stores an empty week.
  int32_t plan[kDays] = {};
  if (style == 2) {
    // A Y in grid row 3, column 15 is day 2, hour 14, so it sets bit 14 of plan[2].
    for (int d = 0; d < kDays; ++d)
      for (int h = 0; h < kHours; ++h)
        if (!Grid->item(d + 1, h + 1)->text().isEmpty()) plan[d] = static_cast<int32_t>(static_cast<uint32_t>(plan[d]) | 1u << h);
  } else {
    // Leaving Plan empties the grid, so the view matches the empty plan stored below.
    ClearGrid();
  }
  list_->SetSchedule(r, style, stream, plan);
}

// Hands the selected channel to vz::CopySchedule with true; BtnSameAllClick passes false. With no
// channel selected, nothing happens.
void TFRecCfgDlg::BtnSameGroupClick() {
  if (const TDevRecord* r = Selected()) vz::CopySchedule(*list_, *r, true);
}

void TFRecCfgDlg::BtnSameAllClick() {
  if (const TDevRecord* r = Selected()) vz::CopySchedule(*list_, *r, false);
}

void TFRecCfgDlg::BtnAddRootClick() { RootDialog->open(); }

// Returns false for a folder already used as a root, when every slot has a root, or when Mark or
// SetRoot fails. Otherwise the folder takes the lowest empty slot, its sizes are read and the slot
// is checked.
bool TFRecCfgDlg::AddRoot(const QString& folder) {
  const std::string path = folder.toStdString();
  int free = -1;
  for (int slot = 0; slot < TDiskTable::kSlotCount; ++slot) {
    if (Roots.Root(slot) == path) return false;  // chosen already
    if (free < 0 && Roots.Root(slot).empty()) free = slot;
  }
  // Mark runs before SetRoot, so a folder that cannot be marked never takes a slot.
  if (free < 0 || !TStorageRoots::Mark(path) || !Roots.SetRoot(free, path)) return false;
  TDiskTable t(DiskTable);
  uint64_t total = 0, avail = 0;
  // Byte counts shifted right by 20 become megabytes, capped at 0xffffffff to fit 32 bits; 500 GiB
  // gives 512000. When Space fails, the slot keeps whatever sizes it already held.
  if (TStorageRoots::Space(Roots.Root(free), total, avail))
    t.SetSizes(free, static_cast<uint32_t>(std::min<uint64_t>(total >> 20, 0xffffffffu)),
               static_cast<uint32_t>(std::min<uint64_t>(avail >> 20, 0xffffffffu)));
  t.SetSelected(free, true);
  FillDiskList();
  return true;
}

// Frees the slot stored in the current row: the root is cleared, the slot unchecked and its sizes
// zeroed, then the list is refilled so the row goes away. Without a current row, nothing happens.
void TFRecCfgDlg::BtnRemoveRootClick() {
  QTreeWidgetItem* item = lvRecPath->currentItem();
  if (item == nullptr) return;
  const int slot = item->data(0, kSlotRole).toInt();
  Roots.SetRoot(slot, std::string());
  TDiskTable t(DiskTable);
  t.SetSelected(slot, false);
  t.SetSizes(slot, 0, 0);
  FillDiskList();
}

// Writes each row's check mark back through the disk table, finding the slot from the first letter
// of the row's path rather than from kSlotRole. It then applies list_'s schedules to AppList when
// the caller has set one, and accepts.
void TFRecCfgDlg::BtnOKClick() {
  TDiskTable t(DiskTable);
  for (int i = 0; i < lvRecPath->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* item = lvRecPath->topLevelItem(i);
    const int slot = TDiskTable::SlotOf(item->text(0).toStdString()[0]);
    if (slot >= 0) t.SetSelected(slot, item->checkState(0) == Qt::Checked);
  }
  if (AppList != nullptr) vz::ApplySchedules(*list_, *AppList);
  accept();
}
