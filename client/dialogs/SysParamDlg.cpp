/*
 * Builds the two-tab settings dialog and moves values between it and a TAppSettings. The caller
 * fills it with SetSettings, which ends in FormShow; showEvent runs FormShow again, so the reboot
 * controls and the alarm enable states are redrawn from Reboot each time the dialog appears. The
 * three reboot controls feed cbTimRebootChange, which rewrites Reboot and the days control, while
 * showing_ keeps FormShow's own updates from reaching it. File, folder and sound actions go
 * through the On... hooks when set, else through OD, a folder dialog or a TWavPlayer made on first
 * use.
 */
#include "SysParamDlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTimeEdit>
#include <QVBoxLayout>
#include <algorithm>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "LangForm.h"
#include "LangMgr.h"
#include "RebootScheduleEdit.h"
#include "WavPlayer.h"

namespace {

// Places one grid row: caption in column 0, edit in column 1, button in column 2. The label is the
// edit's buddy, so its mnemonic focuses the edit. Only the edit is returned; the caller already
// holds the button.
QLineEdit* LabelledEdit(QWidget* parent, const char* name, const char* caption, QGridLayout* grid, int row,
                        QPushButton* button) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(QString::fromUtf8(name));
  auto* label = new QLabel(QString::fromUtf8(caption), parent);
  label->setBuddy(edit);
  grid->addWidget(label, row, 0);
  grid->addWidget(edit, row, 1);
  grid->addWidget(button, row, 2);
  return edit;
}

// Only "..." buttons get a fixed size, their text width plus 24 pixels, so they don't widen with
// the grid.
QPushButton* Button(QWidget* parent, const char* name, const char* caption) {
  auto* b = new QPushButton(QString::fromUtf8(caption), parent);
  b->setObjectName(QString::fromUtf8(name));
  if (std::string_view(caption) == "...") b->setFixedWidth(b->fontMetrics().horizontalAdvance(b->text()) + 24);
  return b;
}

QCheckBox* Check(QWidget* parent, const char* name, const char* caption) {
  auto* c = new QCheckBox(QString::fromUtf8(caption), parent);
  c->setObjectName(QString::fromUtf8(name));
  return c;
}

// Stored std::string values are read as UTF-8.
QString Text(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

TFSysParamDlg::TFSysParamDlg(QWidget* parent, TLangMgr* langMgr) : QDialog(parent) {
  setWindowTitle(QStringLiteral("System Parameters"));
  BuildLayout();
  LangForm = new TLangForm(this, langMgr);
  LangForm->setObjectName(QStringLiteral("LangForm"));
  // The handler is set before LoadLanguage so the first load already replaces the radio captions
  // and the rule texts.
  LangForm->OnLanguageChange = [this](QObject* sender, const QString& language) {
    LangFormLanguageChange(sender, language);
  };
  LangForm->LoadLanguage();
  PC->setCurrentIndex(0);

  // All three reboot controls go to one handler, which rebuilds Reboot from all three at once.
  connect(cbTimReboot, &QComboBox::currentIndexChanged, this, &TFSysParamDlg::cbTimRebootChange);
  connect(cbTimeReboot_days, &QComboBox::currentIndexChanged, this, &TFSysParamDlg::cbTimRebootChange);
  connect(dtLblTimRebootHM, &QTimeEdit::timeChanged, this, &TFSysParamDlg::cbTimRebootChange);
  connect(chkAlmSoundActive, &QCheckBox::clicked, this, &TFSysParamDlg::chkAlmSoundActiveClick);
  // Each file and play button passes its own edit, so one handler serves both the motion and the
  // input sound.
  connect(BtnAlmSoundFileName_MD, &QPushButton::clicked, this, [this] { BtnAlmSoundFileNameClick(edtAlmSoundFileName_MD); });
  connect(BtnAlmSoundFileName_DI, &QPushButton::clicked, this, [this] { BtnAlmSoundFileNameClick(edtAlmSoundFileName_DI); });
  connect(BtnAlmSoundPlay_MD, &QPushButton::clicked, this, [this] { BtnAlmSoundPlayClick(edtAlmSoundFileName_MD); });
  connect(BtnAlmSoundPlay_DI, &QPushButton::clicked, this, [this] { BtnAlmSoundPlayClick(edtAlmSoundFileName_DI); });
  connect(BtnSnapShotPath, &QPushButton::clicked, this, &TFSysParamDlg::BtnSnapShotPathClick);
  connect(BtnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TFSysParamDlg::~TFSysParamDlg() = default;  // the player stops its sound and ends its thread

void TFSysParamDlg::BuildLayout() {
  PC = new QTabWidget(this);
  PC->setObjectName(QStringLiteral("PC"));
  tsNormal = BuildNormalPage();
  tsAlarm = BuildAlarmPage();
  PC->addTab(tsNormal, QStringLiteral("General"));
  PC->addTab(tsAlarm, QStringLiteral("Alarm"));

  // One open-file dialog reused for both sound edits; BtnAlmSoundFileNameClick rewires its answer
  // on each use.
  OD = new QFileDialog(this, QString(), QString(), QStringLiteral("*.wav"));
  OD->setObjectName(QStringLiteral("OD"));
  OD->setDefaultSuffix(QStringLiteral("wav"));
  OD->setFileMode(QFileDialog::ExistingFile);

  BtnOK = Button(this, "BtnOK", "OK");
  BtnOK->setDefault(true);
  BtnCancel = Button(this, "BtnCancel", "Cancel");
  auto* okCancel = new QHBoxLayout;
  okCancel->addStretch(1);
  okCancel->addWidget(BtnOK);
  okCancel->addWidget(BtnCancel);
  auto* root = new QVBoxLayout(this);
  root->addWidget(PC, 1);
  setMinimumWidth(560);
  root->addLayout(okCancel);
}

QWidget* TFSysParamDlg::BuildNormalPage() {
  auto* page = new QWidget(this);
  page->setObjectName(QStringLiteral("tsNormal"));
  auto* grid = new QGridLayout;
  BtnSnapShotPath = Button(page, "BtnSnapShotPath", "...");
  edtSnapshotPath = LabelledEdit(page, "edtSnapshotPath", "Snapshot folder:", grid, 0, BtnSnapShotPath);
  grid->setColumnStretch(1, 1);

  chkRunAutoLogin = Check(page, "chkRunAutoLogin", "Log in automatically");
  chkBootAutoRun = Check(page, "chkBootAutoRun", "Start with the desktop");
  chkRunAutoPlay = Check(page, "chkRunAutoPlay", "Connect all devices at start");
  chkImgEqualScaling = Check(page, "chkImgEqualScaling", "Keep the picture's aspect ratio");
  chkAutoAdjustTime = Check(page, "chkAutoAdjustTime", "Set the devices' clocks");
  chkIsFullScreen = Check(page, "chkIsFullScreen", "Start in full screen");
  chkIsFullScreenToDeskTop = Check(page, "chkIsFullScreenToDeskTop", "Full screen to the desktop");
  // Hidden, yet still filled by SetSettings and read by GetSettings, so its stored value survives
  // a save.
  chkIsFullScreenToDeskTop->hide();
  chkForcedSubStream = Check(page, "chkForcedSubStream", "4,6,8,10 Split show sub stream");
  auto* checks = new QGridLayout;
  int n = 0;
  // Six boxes in two columns: n / 2 is the row and n % 2 the column, so the fourth box (n = 3)
  // lands at row 1, column 1.
  for (QCheckBox* c : {chkRunAutoLogin, chkBootAutoRun, chkRunAutoPlay, chkImgEqualScaling, chkAutoAdjustTime,
                       chkIsFullScreen}) {
    checks->addWidget(c, n / 2, n % 2);
    ++n;
  }
  cbDDrawMode = new QComboBox(page);
  cbDDrawMode->setObjectName(QStringLiteral("cbDDrawMode"));
  // Index 0 and 1 stand for DDrawMode 0 and 1 in SetSettings and GetSettings.
  cbDDrawMode->addItems({QStringLiteral("1"), QStringLiteral("2")});
  auto* lblDDraw = new QLabel(QStringLiteral("DirectDraw Mode"), page);
  lblDDraw->setBuddy(cbDDrawMode);
  auto* ddraw = new QHBoxLayout;
  ddraw->addWidget(lblDDraw);
  ddraw->addWidget(cbDDrawMode);
  ddraw->addSpacing(16);
  ddraw->addWidget(chkForcedSubStream);
  ddraw->addStretch(1);

  gbTimReboot = new QGroupBox(QStringLiteral("Scheduled reboot"), page);
  gbTimReboot->setObjectName(QStringLiteral("gbTimReboot"));
  cbTimReboot = new QComboBox(gbTimReboot);
  cbTimReboot->setObjectName(QStringLiteral("cbTimReboot"));
  // An item's index is the stored reboot rule; the language change only renames these items, never
  // reorders them.
  for (const char* name : vz::kRebootRuleNames) cbTimReboot->addItem(QString::fromUtf8(name));
  dtLblTimRebootHM = new QTimeEdit(gbTimReboot);
  dtLblTimRebootHM->setObjectName(QStringLiteral("dtLblTimRebootHM"));
  dtLblTimRebootHM->setDisplayFormat(QStringLiteral("HH:mm"));
  cbTimeReboot_days = new QComboBox(gbTimReboot);
  cbTimeReboot_days->setObjectName(QStringLiteral("cbTimeReboot_days"));
  LblDays = new QLabel(QStringLiteral("Days"), gbTimReboot);
  LblDays->setObjectName(QStringLiteral("LblDays"));
  auto* reboot = new QHBoxLayout(gbTimReboot);
  reboot->addWidget(cbTimReboot, 1);
  reboot->addWidget(dtLblTimRebootHM);
  reboot->addWidget(cbTimeReboot_days);
  reboot->addWidget(LblDays);

  auto* v = new QVBoxLayout(page);
  v->addLayout(grid);
  v->addLayout(checks);
  v->addLayout(ddraw);
  v->addWidget(gbTimReboot);
  v->addWidget(chkIsFullScreenToDeskTop);
  v->addStretch(1);
  return page;
}

QWidget* TFSysParamDlg::BuildAlarmPage() {
  auto* page = new QWidget(this);
  page->setObjectName(QStringLiteral("tsAlarm"));
  chkAlmSoundActive = Check(page, "chkAlmSoundActive", "Alarm sounds");
  rgAlmTouchPriority = new QGroupBox(QStringLiteral("Sound first for"), page);
  rgAlmTouchPriority->setObjectName(QStringLiteral("rgAlmTouchPriority"));
  // Button ids 0 to 2 are the stored AlmSoundPriority values; "None" is checked at start so one
  // radio is checked before SetSettings runs.
  AlmTouchPriorityGroup = new QButtonGroup(rgAlmTouchPriority);
  auto* radios = new QHBoxLayout(rgAlmTouchPriority);
  const char* items[] = {"None", "Motion", "DI"};
  for (int i = 0; i < 3; ++i) {
    AlmTouchPriority[i] = new QRadioButton(QString::fromUtf8(items[i]), rgAlmTouchPriority);
    AlmTouchPriorityGroup->addButton(AlmTouchPriority[i], i);
    radios->addWidget(AlmTouchPriority[i], 1);
  }
  AlmTouchPriority[0]->setChecked(true);

  auto* grid = new QGridLayout;
  BtnAlmSoundFileName_MD = Button(page, "BtnAlmSoundFileName_MD", "...");
  BtnAlmSoundPlay_MD = Button(page, "BtnAlmSoundPlay_MD", "Play");
  BtnAlmSoundFileName_DI = Button(page, "BtnAlmSoundFileName_DI", "...");
  BtnAlmSoundPlay_DI = Button(page, "BtnAlmSoundPlay_DI", "Play");
  edtAlmSoundFileName_MD =
      LabelledEdit(page, "edtAlmSoundFileName_MD", "Motion alarm sound:", grid, 0, BtnAlmSoundFileName_MD);
  edtAlmSoundFileName_DI =
      LabelledEdit(page, "edtAlmSoundFileName_DI", "Input alarm sound:", grid, 1, BtnAlmSoundFileName_DI);
  grid->addWidget(BtnAlmSoundPlay_MD, 0, 3);
  grid->addWidget(BtnAlmSoundPlay_DI, 1, 3);
  grid->setColumnStretch(1, 1);

  auto* v = new QVBoxLayout(page);
  v->addWidget(chkAlmSoundActive);
  v->addWidget(rgAlmTouchPriority);
  v->addLayout(grid);
  v->addStretch(1);
  return page;
}

void TFSysParamDlg::LangFormLanguageChange(QObject* /*sender*/, const QString& /*language*/) {
  // The three captions come as one string split on '/'; any other count leaves all three
  // unchanged, so "A/B" changes none.
  const QStringList priorities = LangForm->ReadFormValue(QStringLiteral("rgAlmTouchPriority.Text"), QString())
                                     .split(QLatin1Char('/'));
  if (priorities.size() == 3) {
    for (int i = 0; i < 3; ++i) AlmTouchPriority[i]->setText(priorities[i]);
  }
  // Only a full list of 13: the index in this list is the stored rule.
  const QString rules = LangForm->ReadFormValue(QStringLiteral("cbW1.Text"), QString());
  std::vector<std::string> items;
  // An empty value or one RebootRuleTexts rejects keeps the current texts. The blocker keeps combo
  // signals from running cbTimRebootChange during the swap.
  if (!rules.isEmpty() && vz::RebootRuleTexts(rules.toStdString(), items)) {
    const QSignalBlocker blocker(cbTimReboot);
    for (int i = 0; i < vz::kRebootRuleCount; ++i) cbTimReboot->setItemText(i, Text(items[static_cast<size_t>(i)]));
  }
}

void TFSysParamDlg::SetSettings(const TAppSettings& s, bool bootAutoRun) {
  edtSnapshotPath->setText(Text(s.SnapshotPath));
  chkRunAutoLogin->setChecked(s.IsRunAutoLogin != 0);
  chkBootAutoRun->setChecked(bootAutoRun);
  chkRunAutoPlay->setChecked(s.IsRunAutoPlay != 0);
  chkImgEqualScaling->setChecked(s.IsImgEqualScaling != 0);
  chkAutoAdjustTime->setChecked(s.IsAutoAdjustTime != 0);
  chkIsFullScreen->setChecked(s.IsFullScreen != 0);
  chkIsFullScreenToDeskTop->setChecked(s.IsFullScreenToDeskTop != 0);
  // Any DDrawMode other than 1 shows index 0.
  cbDDrawMode->setCurrentIndex(s.DDrawMode == 1 ? 1 : 0);
  chkForcedSubStream->setChecked(s.IsForcedSubStream != 0);
  // Only stored here; FormShow below sets the reboot controls from it.
  Reboot = s.Reboot;
  chkAlmSoundActive->setChecked(s.AlmSoundActive != 0);
  // An out-of-range priority, such as 5 or -1, checks "None".
  AlmTouchPriority[s.AlmSoundPriority >= 0 && s.AlmSoundPriority <= 2 ? s.AlmSoundPriority : 0]->setChecked(true);
  edtAlmSoundFileName_MD->setText(Text(s.AlmSoundFileName_MD));
  edtAlmSoundFileName_DI->setText(Text(s.AlmSoundFileName_DI));
  // Redraws the enable states and the reboot controls now, also when the dialog is not yet
  // visible.
  FormShow();
}

void TFSysParamDlg::GetSettings(TAppSettings& s, bool& bootAutoRun) const {
  s.SnapshotPath = edtSnapshotPath->text().toStdString();
  s.IsRunAutoLogin = chkRunAutoLogin->isChecked() ? 1 : 0;
  bootAutoRun = chkBootAutoRun->isChecked();
  s.IsRunAutoPlay = chkRunAutoPlay->isChecked() ? 1 : 0;
  s.IsImgEqualScaling = chkImgEqualScaling->isChecked() ? 1 : 0;
  s.IsAutoAdjustTime = chkAutoAdjustTime->isChecked() ? 1 : 0;
  s.IsFullScreen = chkIsFullScreen->isChecked() ? 1 : 0;
  s.IsFullScreenToDeskTop = chkIsFullScreenToDeskTop->isChecked() ? 1 : 0;
  s.DDrawMode = cbDDrawMode->currentIndex() == 1 ? 1 : 0;
  s.IsForcedSubStream = chkForcedSubStream->isChecked() ? 1 : 0;
  // Reboot already holds the last change made through the reboot controls.
  s.Reboot = Reboot;
  s.AlmSoundActive = chkAlmSoundActive->isChecked() ? 1 : 0;
  // checkedId() is -1 when no radio is checked; max turns that into 0.
  s.AlmSoundPriority = std::max(0, AlmTouchPriorityGroup->checkedId());
  s.AlmSoundFileName_MD = edtAlmSoundFileName_MD->text().toStdString();
  s.AlmSoundFileName_DI = edtAlmSoundFileName_DI->text().toStdString();
}

void TFSysParamDlg::showEvent(QShowEvent* event) {
  // Runs each time the dialog appears, so the reboot controls follow Reboot even if the caller set
  // it directly after SetSettings.
  QDialog::showEvent(event);
  FormShow();
}

void TFSysParamDlg::FormShow() {
  // Sets the alarm controls' enabled state from the check box before the dialog is used.
  chkAlmSoundActiveClick();
  // While showing_ is set, the change signals fired by setting the three reboot controls return
  // early in cbTimRebootChange, which would otherwise rewrite Reboot from half-set controls.
  showing_ = true;
  // The days list 1 to kRebootMaxDays is rebuilt only when its count differs, as on the first
  // call.
  if (cbTimeReboot_days->count() != vz::kRebootMaxDays) {
    cbTimeReboot_days->clear();
    for (int d = 1; d <= vz::kRebootMaxDays; ++d) cbTimeReboot_days->addItem(QString::number(d));
  }
  cbTimeReboot_days->setCurrentIndex(0);
  // RebootControlsOf splits Reboot into the rule index, the time, the day index and whether the
  // days control applies.
  const vz::TRebootControls c = vz::RebootControlsOf(Reboot);
  cbTimReboot->setCurrentIndex(c.Rule);
  dtLblTimRebootHM->setTime(QTime(c.Hour, c.Minute));
  cbTimeReboot_days->setCurrentIndex(c.DayIndex);
  cbTimeReboot_days->setEnabled(c.DaysEnabled);
  showing_ = false;
}

void TFSysParamDlg::cbTimRebootChange() {
  // An index below 0 means the rule combo has no selection; Reboot is left unchanged then.
  if (showing_ || cbTimReboot->currentIndex() < 0) return;
  vz::TRebootControls c;
  c.Rule = cbTimReboot->currentIndex();
  c.DayIndex = cbTimeReboot_days->currentIndex();
  c.Hour = dtLblTimRebootHM->time().hour();
  c.Minute = dtLblTimRebootHM->time().minute();
  vz::TRebootControls shown;
  // RebootScheduleOf returns the new schedule and fills shown with the day index and enabled state
  // the days control is set to below, in place of what was picked.
  Reboot = vz::RebootScheduleOf(c, &shown);
  // Blocked so setting the day index does not re-enter this handler through currentIndexChanged.
  const QSignalBlocker blocker(cbTimeReboot_days);
  cbTimeReboot_days->setCurrentIndex(shown.DayIndex);
  cbTimeReboot_days->setEnabled(shown.DaysEnabled);
}

void TFSysParamDlg::chkAlmSoundActiveClick() {
  const bool on = chkAlmSoundActive->isChecked();
  // The priority group, both sound edits and all four of their buttons follow the check box; the
  // box itself stays enabled.
  for (QWidget* w : std::initializer_list<QWidget*>{rgAlmTouchPriority, edtAlmSoundFileName_MD, edtAlmSoundFileName_DI,
                                                    BtnAlmSoundFileName_MD, BtnAlmSoundFileName_DI, BtnAlmSoundPlay_MD,
                                                    BtnAlmSoundPlay_DI}) {
    w->setEnabled(on);
  }
}

void TFSysParamDlg::BtnAlmSoundFileNameClick(QLineEdit* edit) {
  // An empty answer, as on cancel, keeps the edit's text.
  auto answer = [edit](const QString& chosen) {
    if (!chosen.isEmpty()) edit->setText(chosen);
  };
  if (OnAskFileName) {
    OnAskFileName(edit->text(), answer);
    return;
  }
  // The dialog starts in the folder and on the file name of the edit's current text.
  const QFileInfo initial(edit->text());
  OD->setDirectory(initial.absolutePath());
  OD->selectFile(initial.fileName());
  // OD is shared, so the answer connected on an earlier click is still attached; removing every
  // connection from OD to this dialog first makes a choice reach only the edit that asked.
  OD->disconnect(this);
  connect(OD, &QFileDialog::fileSelected, this, answer);
  OD->open();
}

void TFSysParamDlg::BtnAlmSoundPlayClick(QLineEdit* edit) {
  const QString file = edit->text();
  if (OnPlaySound) {
    OnPlaySound(file);
    return;
  }
  // The player is made on the first play and lives until the dialog is destroyed.
  if (!player_) player_ = std::make_unique<vz::TWavPlayer>();
  // The path is converted with Qt's local file name encoding before it reaches the player.
  player_->Play(QFile::encodeName(file).toStdString());  // on the player's thread
}

void TFSysParamDlg::BtnSnapShotPathClick() {
  // Empty means cancelled; otherwise a trailing '/' is added, so "/data/snaps" becomes
  // "/data/snaps/", and a path already ending in '/' is kept as is.
  auto answer = [this](QString chosen) {
    if (chosen.isEmpty()) return;
    if (!chosen.endsWith(QLatin1Char('/'))) chosen += QLatin1Char('/');
    edtSnapshotPath->setText(chosen);
  };
  if (OnAskFolder) {
    OnAskFolder(edtSnapshotPath->text(), answer);
    return;
  }
  // A directories-only dialog starting at the current text; it deletes itself on close and answers
  // only when a folder is picked.
  auto* dlg = new QFileDialog(this, QString(), edtSnapshotPath->text());
  dlg->setFileMode(QFileDialog::Directory);
  dlg->setOption(QFileDialog::ShowDirsOnly);
  dlg->setAttribute(Qt::WA_DeleteOnClose);
  connect(dlg, &QFileDialog::fileSelected, this, answer);
  dlg->open();
}
