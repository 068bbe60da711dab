/*
 * Plays record files in a grid of panes: each pane pairs a player handle in panes_ with a display
 * target in targets_, and SyncTargets copies the grid's window handles and rectangles into those
 * targets whenever the layout changes. The selected pane decides which player gets the window's id
 * through vzFile_SetCallBack and unmuted audio, and which one the play, seek, mark and Save As
 * controls act on. Progress and stop reports arrive as TVzMessageEvent messages and drive the seek
 * bar. SynchPlay opens several files side by side; QueuePlay plays the list one file at a time in
 * pane 1 and moves on when a file ends. The split count and mute flag persist under the SDK's own
 * settings key.
 */
#include "class_FPlayFileDlg.h"

#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QSlider>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>
#include <cstring>
#include <thread>
#include <vector>

#include "FileHandle.h"
#include "FileUtils.h"
#include "LangForm.h"
#include "LogWriter.h"
#include "PlayFileLogic.h"
#include "RecFileCut.h"
#include "RegStore.h"
#include "SdkLang.h"
#include "SnapshotFile.h"
#include "SplitWindowEx.h"
#include "VzMessageEvent.h"
#include "class_FFileZoomDlg.h"

namespace vzsdk {

namespace {

// The SDK's settings inside any host: its own key, so a host's values of
// the same names are never touched.
constexpr const char* kSettingsKey = "Software\\vzSDK";
// Message ids read in event(): a progress message carries the file size in WParam and the position
// in LParam.
constexpr uint32_t kMsgProgress = 11122;
constexpr uint32_t kMsgStopped = 11123;
// Split counts offered by the Split menu; both the saved value and menu clicks are checked against
// this list.
constexpr int kSplitChoices[] = {1, 2, 4, 6, 8, 9, 16};

// Takes int64_t so the raw registry value can be tested before it is narrowed to int.
bool ValidSplit(int64_t n) { return std::find(std::begin(kSplitChoices), std::end(kSplitChoices), n) != std::end(kSplitChoices); }

// Runs job on a worker thread and then done(result) on the GUI thread, if
// the window still exists. The worker gets copies only.
void RunWorker(QPointer<QObject> owner, std::function<bool()> job, std::function<void(bool)> done) {
  // The thread is detached, so the dialog may be gone when the job ends. The result is queued to
  // the application object and done runs only if the QPointer still sees the owner. An exception
  // counts as failure, and with no application instance done never runs.
  std::thread([owner, job = std::move(job), done = std::move(done)] {
    bool ok = false;
    try {
      ok = job();
    } catch (...) {
      vz::WriteLog("FPlayFileDlg: worker except");
    }
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr) return;
    QMetaObject::invokeMethod(
        app, [owner, done, ok] {
          if (owner) done(ok);
        },
        Qt::QueuedConnection);
  }).detach();
}

}  // namespace

// Order matters: BuildControls hands MainMenu to the layout, so menus come first. ReadSettings
// needs SW, mSplit and ChkMute, so it runs after both.
TFPlayFileDlg::TFPlayFileDlg(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FPlayFileDlg"));
  setWindowTitle(QStringLiteral("文件播放器"));
  setWindowIcon(QApplication::windowIcon());
  setAcceptDrops(true);
  resize(880, 640);
  for (auto& t : targets_) t = vzDspInfo{};
  BuildMenus();
  BuildControls();
  ReadSettings();

  // Default dialogs behind replaceable hooks; Save adds ".av" when the chosen name has no suffix.
  AskOpenNames = [this] {
    QStringList names = QFileDialog::getOpenFileNames(this, QString(), QString(),
                                                      QStringLiteral("*.av (*.av)"));
    names.sort();
    return names;
  };
  AskSaveName = [this] {
    QString name = QFileDialog::getSaveFileName(this, QString(), QString(), QStringLiteral("*.av (*.av)"));
    if (!name.isEmpty() && QFileInfo(name).suffix().isEmpty()) name += QStringLiteral(".av");
    return name;
  };
  ShowMessage = [this](const QString& text) { QMessageBox::information(this, windowTitle(), text); };

  // Created after the menus because SetMenuItem needs mLanguage. Each language change recomputes
  // the play button's caption.
  lang_ = new TLangForm(this, &SdkLangMgr());
  lang_->SetMenuItem(mLanguage);
  lang_->OnLanguageChange = [this](QObject*, const QString&) { OnLanguageChanged(); };
  lang_->LoadLanguage();

  // A host started with a record file as its argument shows it. File
  // associations are set up at install time, never from here.
  if (const auto file = CommandLineRecFile(QCoreApplication::arguments())) OpenFiles({*file});
}

// Closing every pane stops each player and detaches its target before targets_ goes away with the
// dialog.
TFPlayFileDlg::~TFPlayFileDlg() { CloseAllPanes(); }

void TFPlayFileDlg::BuildMenus() {
  MainMenu = new QMenuBar(this);
  MainMenu->setObjectName(QStringLiteral("MainMenu"));
  auto action = [](QMenu* menu, const char* name, const QString& text) {
    QAction* a = menu->addAction(text);
    a->setObjectName(QLatin1String(name));
    return a;
  };
  mFile = MainMenu->addMenu(QStringLiteral("File"));
  mFile->setObjectName(QStringLiteral("mFile"));
  mOpen = action(mFile, "mOpen", QStringLiteral("Open"));
  mOpenSnapShotPath = action(mFile, "mOpenSnapShotPath", QStringLiteral("Open SnapShot Path"));
  mOpenSnapShotPath->setVisible(false);
  mFile->addSeparator();
  mExit = action(mFile, "mExit", QStringLiteral("Exit"));
  mList = MainMenu->addMenu(QStringLiteral("List"));
  mList->setObjectName(QStringLiteral("mList"));
  // The list's actions live in this group so RebuildList can find and delete them.
  listGroup_ = new QActionGroup(this);
  mSetup = MainMenu->addMenu(QStringLiteral("Setup"));
  mSetup->setObjectName(QStringLiteral("mSetup"));
  mLanguage = mSetup->addMenu(QStringLiteral("Language"));
  mLanguage->setObjectName(QStringLiteral("mLanguage"));
  mSplit = mSetup->addMenu(QStringLiteral("Split"));
  mSplit->setObjectName(QStringLiteral("mSplit"));
  auto* splitGroup = new QActionGroup(this);
  // Each split action passes its own count to mSplitClick; the group keeps one checked.
  for (int n : kSplitChoices) {
    QAction* a = mSplit->addAction(QString::number(n));
    a->setObjectName(QStringLiteral("mSplit%1").arg(n));
    a->setCheckable(true);
    splitGroup->addAction(a);
    connect(a, &QAction::triggered, this, [this, n] { mSplitClick(n); });
  }
  mPlayStyle = mSetup->addMenu(QStringLiteral("PlayStyle"));
  mPlayStyle->setObjectName(QStringLiteral("mPlayStyle"));
  auto* styleGroup = new QActionGroup(this);
  mSynchPlay = action(mPlayStyle, "mSynchPlay", QStringLiteral("SynchPlay"));
  mQueuePlay = action(mPlayStyle, "mQueuePlay", QStringLiteral("QueuePlay"));
  for (QAction* a : {mSynchPlay, mQueuePlay}) {
    a->setCheckable(true);
    styleGroup->addAction(a);
    connect(a, &QAction::triggered, this, [this, a] { mPlayStyleClick(a); });
  }
  mSynchPlay->setChecked(true);
  mImgEqualScaling = action(mSetup, "mImgEqualScaling", QStringLiteral("ImgEqualScaling"));
  mImgEqualScaling->setCheckable(true);

  connect(mOpen, &QAction::triggered, this, &TFPlayFileDlg::mOpenClick);
  connect(mExit, &QAction::triggered, this, &TFPlayFileDlg::BtnCloseClick);
  connect(mImgEqualScaling, &QAction::triggered, this, &TFPlayFileDlg::mImgEqualScalingClick);
}

void TFPlayFileDlg::BuildControls() {
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(6, 6, 6, 6);
  root->setSpacing(4);
  root->setMenuBar(MainMenu);

  SW = new TSplitWindowEx(this);
  SW->setObjectName(QStringLiteral("SW"));
  // Starts with one pane; ReadSettings applies the saved count.
  SW->SetSplitNum(1);
  SW->SetDragMode(TSplitWindowEx::TDragMode::Automatic);
  SW->SetTitleShow(false);
  SW->setMinimumSize(320, 240);
  root->addWidget(SW, 1);

  tb = new QSlider(Qt::Horizontal, this);
  tb->setObjectName(QStringLiteral("tb"));
  // The range stays 0..0 until a progress report brings the file size.
  tb->setRange(0, 0);
  root->addWidget(tb);
  PnlMarks = new QWidget(this);
  PnlMarks->setObjectName(QStringLiteral("PnlMarks"));
  PnlMarks->setFixedHeight(8);
  root->addWidget(PnlMarks);
  // Mark shapes start hidden; PlaceMarkers shows them once a mark is set.
  auto marker = [this](const char* name, const char* colour) {
    auto* f = new QFrame(PnlMarks);
    f->setObjectName(QLatin1String(name));
    f->setFixedSize(6, 8);
    f->setStyleSheet(QStringLiteral("background:%1;").arg(QLatin1String(colour)));
    f->hide();
    return f;
  };
  Shape1 = marker("Shape1", "#1e90ff");
  Shape2 = marker("Shape2", "#e04040");

  auto* row = new QHBoxLayout;
  row->setSpacing(4);
  auto button = [this, row](const char* name, const QString& text) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    row->addWidget(b);
    return b;
  };
  BtnPlay = button("BtnPlay", QStringLiteral("播放"));
  BtnStop = button("BtnStop", QStringLiteral("停止"));
  row->addSpacing(8);
  BtnFastBackward = button("BtnFastBackward", QStringLiteral("快退"));
  BtnFastForward = button("BtnFastForward", QStringLiteral("快进"));
  BtnStepBackward = button("BtnStepBackward", QStringLiteral("步退"));
  BtnStepForward = button("BtnStepForward", QStringLiteral("步进"));
  row->addSpacing(8);
  BtnStartPos = button("BtnStartPos", QStringLiteral("开始点"));
  BtnStopPos = button("BtnStopPos", QStringLiteral("停止点"));
  BtnSaveAs = button("BtnSaveAs", QStringLiteral("另存"));
  row->addSpacing(8);
  BtnSnapShot = button("BtnSnapShot", QStringLiteral("拍照"));
  BtnSnapShot->hide();
  BtnZoom = button("BtnZoom", QStringLiteral("电子放大"));
  ChkMute = new QCheckBox(QStringLiteral("Mute"), this);
  ChkMute->setObjectName(QStringLiteral("ChkMute"));
  row->addWidget(ChkMute);
  row->addStretch(1);
  BtnClose = button("BtnClose", QStringLiteral("关闭"));
  root->addLayout(row);

  ActPlay = new QAction(QStringLiteral("播放"), this);
  ActPlay->setObjectName(QStringLiteral("ActPlay"));
  ActPause = new QAction(QStringLiteral("暂停"), this);
  ActPause->setObjectName(QStringLiteral("ActPause"));
  ActStop = new QAction(QStringLiteral("停止"), this);
  ActStop->setObjectName(QStringLiteral("ActStop"));

  connect(ActPlay, &QAction::triggered, this, &TFPlayFileDlg::ActPlayExecute);
  connect(ActPause, &QAction::triggered, this, &TFPlayFileDlg::ActPauseExecute);
  connect(ActStop, &QAction::triggered, this, &TFPlayFileDlg::ActStopExecute);
  connect(BtnPlay, &QPushButton::clicked, this, &TFPlayFileDlg::BtnPlayClick);
  // Stop goes through ActStop, so the button and the action behave the same.
  connect(BtnStop, &QPushButton::clicked, ActStop, &QAction::trigger);
  connect(BtnFastBackward, &QPushButton::clicked, this, &TFPlayFileDlg::BtnFastBackwardClick);
  connect(BtnFastForward, &QPushButton::clicked, this, &TFPlayFileDlg::BtnFastForwardClick);
  connect(BtnStepBackward, &QPushButton::clicked, this, &TFPlayFileDlg::BtnStepBackwardClick);
  connect(BtnStepForward, &QPushButton::clicked, this, &TFPlayFileDlg::BtnStepForwardClick);
  connect(BtnStartPos, &QPushButton::clicked, this, &TFPlayFileDlg::BtnStartPosClick);
  connect(BtnStopPos, &QPushButton::clicked, this, &TFPlayFileDlg::BtnStopPosClick);
  connect(BtnSaveAs, &QPushButton::clicked, this, &TFPlayFileDlg::BtnSaveAsClick);
  connect(BtnSnapShot, &QPushButton::clicked, this, &TFPlayFileDlg::BtnSnapShotClick);
  connect(BtnZoom, &QPushButton::clicked, this, &TFPlayFileDlg::BtnZoomClick);
  connect(ChkMute, &QCheckBox::clicked, this, &TFPlayFileDlg::ChkMuteClick);
  connect(BtnClose, &QPushButton::clicked, this, &TFPlayFileDlg::BtnCloseClick);
  connect(tb, &QSlider::valueChanged, this, &TFPlayFileDlg::tbChange);
  connect(tb, &QSlider::sliderPressed, this, &TFPlayFileDlg::tbMouseDown);
  connect(tb, &QSlider::sliderReleased, this, &TFPlayFileDlg::tbMouseUp);

  SW->OnSelected = [this](QObject*, TDspItem*, int index) { SWSelected(index); };
  SW->OnResize = [this](QObject*) { SyncTargets(); };
  // Accepts a pane dragged inside the grid or a drag carrying URLs.
  SW->OnDragOver = [](QObject*, QObject*, const QMimeData* data, int, int, bool& accept) {
    accept = data != nullptr && (data->hasFormat(QString::fromLatin1(TSplitWindowEx::kPaneMimeType)) || data->hasUrls());
  };
  // URLs become local file names for DropFiles. A pane drag carries the item number, which is
  // shifted by the page offset and paired with the pane under the drop point.
  SW->OnDragDrop = [this](QObject*, QObject*, const QMimeData* data, int x, int y) {
    if (data == nullptr) return;
    if (data->hasUrls()) {
      QStringList names;
      for (const QUrl& u : data->urls()) {
        if (u.isLocalFile()) names << u.toLocalFile();
      }
      DropFiles(names);
      return;
    }
    bool ok = false;
    const int item = data->data(QString::fromLatin1(TSplitWindowEx::kPaneMimeType)).toInt(&ok);
    if (ok) SWDragPanes(item - SW->PageOffset(), SW->HitTest(x, y));
  };
}

void TFPlayFileDlg::ReadSettings() {
  int64_t split = vz::RegReadInteger("", "SplitNum", 1, kSettingsKey);
  // A saved value not in kSplitChoices, such as 3, falls back to one pane.
  if (!ValidSplit(split)) split = 1;
  SW->SetSplitNum(static_cast<int>(split));
  // The menu check is found by comparing each action's text with the count.
  for (QAction* a : mSplit->actions()) a->setChecked(a->text().toInt() == split);
  ChkMute->setChecked(vz::RegReadBool("", "Mute", false, kSettingsKey));
  SyncTargets();
}

QString TFPlayFileDlg::FormText(const QString& key, const QString& def) const {
  // Before the language form exists, the default text is used.
  return lang_ != nullptr ? lang_->ReadFormValue(key, def) : def;
}

void TFPlayFileDlg::OnLanguageChanged() {
  // Re-labelling gave the play button its Play caption; it shows the state.
  UpdatePlayButton();
}

// ---------------------------------------------------------------- settings from the export

void TFPlayFileDlg::SetPlayStyle(TPlayStyle style) {
  // The menu check follows the style, whether set from code or from the menu.
  playStyle_ = style;
  (style == QueuePlay ? mQueuePlay : mSynchPlay)->setChecked(true);
}

void TFPlayFileDlg::SetEqualScaling(bool on) {
  // Applied to every open player now; OpenInPane applies it to later ones.
  equalScaling_ = on;
  mImgEqualScaling->setChecked(on);
  for (const TPaneRec& p : panes_) {
    if (p.player != nullptr) vzFile_ImgEqualScaling(p.player, on ? 1 : 0);
  }
}

void TFPlayFileDlg::SetRestricted(bool on) {
  // Restricted mode hides opening, marks and Save As, and rebuilds the list so it shows
  // RestrictedPath names.
  restricted_ = on;
  mOpen->setEnabled(!on);
  for (QWidget* w : {static_cast<QWidget*>(BtnStartPos), static_cast<QWidget*>(BtnStopPos),
                     static_cast<QWidget*>(BtnSaveAs), static_cast<QWidget*>(PnlMarks)}) {
    w->setVisible(!on);
  }
  RebuildList();
}

QString TFPlayFileDlg::DisplayName(const QString& path) const { return restricted_ ? RestrictedPath(path) : path; }

// ---------------------------------------------------------------- opening and closing

void TFPlayFileDlg::OpenFiles(const QStringList& names) {
  // Re-applies the current restriction, so widgets and list agree with restricted_ before the list
  // is refilled.
  SetRestricted(restricted_);
  fileList_.clear();
  for (const QString& n : names) {
    // The list keeps only names that are regular files.
    if (QFileInfo(n).isFile()) fileList_ << n;
  }
  RebuildList();
  // With no names the list is emptied but the panes keep playing.
  if (names.isEmpty()) return;
  // QueuePlay uses a single pane: everything is closed and the first valid file opens in pane 1.
  if (playStyle_ == QueuePlay) {
    CloseAllPanes();
    SW->SetSplitNum(1);
    SyncTargets();
    if (!fileList_.isEmpty()) OpenInPane(0, fileList_.first());
    SW->Select(1);
  } else {
    // SynchPlay takes at most kMaxFilePanes files. The grid grows to PanesForFiles(n) but never
    // shrinks. One file replaces only the selected pane; several files close every pane and file i
    // goes to pane i, leaving a gap wherever a name is not a file.
    const int n = std::min(static_cast<int>(names.size()), kMaxFilePanes);
    const int want = PanesForFiles(n);
    if (SW->SplitNum() < want) {
      SW->SetSplitNum(want);
      SyncTargets();
    }
    if (n == 1) {
      const int sel = SelectedPane();
      ClosePane(sel);
      if (QFileInfo(names.first()).isFile()) OpenInPane(sel, names.first());
    } else {
      CloseAllPanes();
      for (int i = 0; i < n; ++i) {
        if (QFileInfo(names[i]).isFile()) OpenInPane(i, names[i]);
      }
    }
  }
  // Reapplies callbacks, mute, the bar and markers to the selection after the panes changed.
  SWSelected(SW->Selected());
}

void TFPlayFileDlg::DropFiles(const QStringList& names) {
  // RecFileNames filters the names; nothing opens when none remain.
  const QStringList rec = RecFileNames(names);
  if (!rec.isEmpty()) OpenFiles(rec);
}

void TFPlayFileDlg::OpenInPane(int index, const QString& name) {
  // The pane is closed first, so a failed open leaves it empty rather than holding the old file.
  ClosePane(index);
  TPaneRec& p = panes_[static_cast<std::size_t>(index)];
  p.fileName = name;
  const QByteArray path = name.toUtf8();
  if (!vzFile_Open(path.constData(), &p.player)) {
    vz::WriteLogF("FPlayFileDlg: cannot open %s", path.constData());
    p = TPaneRec{};
    return;
  }
  vzFile_ImgEqualScaling(p.player, equalScaling_ ? 1 : 0);
  targets_[static_cast<std::size_t>(index)].Channel = 0;
  // The player is given the address of this pane's targets_ entry, so that entry must stay in
  // place while the player is open.
  vzFile_AddDspInfo(p.player, &targets_[static_cast<std::size_t>(index)]);
  // Every new player starts muted; ApplySelection unmutes only the selected one.
  vzFile_AudioMute(p.player, 1);
  // The player starts playing; without autoplay it waits at the start.
  if (!autoPlay_) vzFile_PlayCtrl(p.player, PS_Pause, 0, 0);
  // The grid item gets a pointer into panes_, which ClosePane and SWDragPanes reset or move.
  if (TDspItem* item = SW->Items(index + 1)) {
    item->SetData(&p);
    item->SetState(1, true);
  }
}

void TFPlayFileDlg::ClosePane(int index) {
  // index must be 0..kMaxFilePanes-1, since the array is indexed without a check. The record and
  // grid item are cleared even when no player was open.
  TPaneRec& p = panes_[static_cast<std::size_t>(index)];
  if (p.player != nullptr) {
    vzFile_PlayCtrl(p.player, PS_Stop, 0, 0);
    vzFile_DelDspInfo(p.player, &targets_[static_cast<std::size_t>(index)]);
    vzFile_Close(p.player);
  }
  p = TPaneRec{};
  if (TDspItem* item = SW->Items(index + 1)) item->SetData(nullptr);
  SW->RefreshItem(index + 1);
}

void TFPlayFileDlg::CloseAllPanes() {
  for (int i = 0; i < kMaxFilePanes; ++i) ClosePane(i);
}

void TFPlayFileDlg::done(int r) {
  // Set before closing so the stop reports from the panes being closed do not advance the queue.
  closing_ = true;
  CloseAllPanes();
  QDialog::done(r);
}

// ---------------------------------------------------------------- the List menu

void TFPlayFileDlg::RebuildList() {
  // Old list actions are removed and deleted, then one is made per file, each capturing its index.
  for (QAction* a : listGroup_->actions()) {
    listGroup_->removeAction(a);
    delete a;
  }
  for (int i = 0; i < fileList_.size(); ++i) {
    QAction* a = mList->addAction(DisplayName(fileList_[i]));
    a->setCheckable(true);
    listGroup_->addAction(a);
    connect(a, &QAction::triggered, this, [this, i] { mListClick(i); });
  }
  CheckListItem();
}

void TFPlayFileDlg::CheckListItem() {
  const QString& current = panes_[static_cast<std::size_t>(SelectedPane())].fileName;
  const auto actions = listGroup_->actions();
  // Relies on the group's action order matching fileList_, which RebuildList ensures.
  for (int i = 0; i < actions.size() && i < fileList_.size(); ++i) actions[i]->setChecked(fileList_[i] == current);
}

void TFPlayFileDlg::mListClick(int index) {
  // Picking from the list works only in QueuePlay; the file replaces pane 1.
  if (playStyle_ != QueuePlay || index < 0 || index >= fileList_.size()) return;
  OpenInPane(0, fileList_[index]);
  SW->Select(1);
  SWSelected(1);
}

// ---------------------------------------------------------------- selection and targets

int TFPlayFileDlg::SelectedPane() const { return std::clamp(SW->Selected() - 1, 0, kMaxFilePanes - 1); }

int TFPlayFileDlg::SplitNum() const { return SW->SplitNum(); }

// Null when the selected pane holds no file; the play controls check this.
vzFileHandle TFPlayFileDlg::SelectedPlayer() const { return panes_[static_cast<std::size_t>(SelectedPane())].player; }

void TFPlayFileDlg::SWSelected(int position) {
  (void)position;
  ApplySelection();
}

void TFPlayFileDlg::ApplySelection() {
  const int sel = SelectedPane();
  // Only the selected player gets the window's id in vzFile_SetCallBack; the others get 0 and are
  // muted.
  const auto window = static_cast<uintptr_t>(winId());
  for (int i = 0; i < kMaxFilePanes; ++i) {
    vzFileHandle h = panes_[static_cast<std::size_t>(i)].player;
    if (h == nullptr) continue;
    if (i == sel) {
      vzFile_SetCallBack(h, nullptr, nullptr, nullptr, nullptr, window);
      vzFile_AudioMute(h, ChkMute->isChecked() ? 1 : 0);
    } else {
      vzFile_SetCallBack(h, nullptr, nullptr, nullptr, nullptr, 0);
      vzFile_AudioMute(h, 1);
    }
  }
  // The bar returns to 0 but keeps its maximum until the next progress report.
  SetBar(tb->maximum(), 0);
  lastReported_ = 0;
  PlaceMarkers();
  UpdatePlayButton();
  CheckListItem();
}

void TFPlayFileDlg::SyncTargets() {
  // The layout is computed first so the items' handles and rectangles are current.
  SW->ComputeLayout();
  for (int i = 0; i < kMaxFilePanes; ++i) {
    vzDspInfo& t = targets_[static_cast<std::size_t>(i)];
    const TDspItem* item = SW->Items(i + 1);
    if (item == nullptr) continue;
    t.DspHandle = static_cast<uint64_t>(item->VideoHandle);
    // Entries are updated in place, at the same addresses that were passed to vzFile_AddDspInfo.
    t.DspRect = vzRect{item->DisplayRect.Left, item->DisplayRect.Top, item->DisplayRect.Right, item->DisplayRect.Bottom};
  }
}

void TFPlayFileDlg::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  SyncTargets();
}

void TFPlayFileDlg::resizeEvent(QResizeEvent* e) {
  QDialog::resizeEvent(e);
  SyncTargets();
  // Marker positions depend on the marks panel's width, which a resize changes.
  PlaceMarkers();
}

void TFPlayFileDlg::SWDragPanes(int from, int to) {
  // Pane numbers are 1-based. For example, dragging 1 onto 3 with pane 3 empty detaches pane 1's
  // player from targets_[0], moves its record to panes_[2], attaches it to targets_[2], and leaves
  // pane 1 empty.
  if (from < 1 || to < 1 || from > kMaxFilePanes || to > kMaxFilePanes || from == to) return;
  const auto a = static_cast<std::size_t>(from - 1);
  const auto b = static_cast<std::size_t>(to - 1);
  // Only a pane holding a file can be dragged; dropping onto a full pane swaps the two.
  if (panes_[a].player == nullptr) return;
  for (std::size_t i : {a, b}) {
    if (panes_[i].player != nullptr) vzFile_DelDspInfo(panes_[i].player, &targets_[i]);
  }
  std::swap(panes_[a], panes_[b]);
  for (std::size_t i : {a, b}) {
    TDspItem* item = SW->Items(static_cast<int>(i) + 1);
    if (panes_[i].player != nullptr) {
      vzFile_AddDspInfo(panes_[i].player, &targets_[i]);
      if (item != nullptr) item->SetData(&panes_[i]);
    } else if (item != nullptr) {
      item->SetData(nullptr);
    }
    SW->RefreshItem(static_cast<int>(i) + 1);
  }
  ApplySelection();
}

// ---------------------------------------------------------------- progress

bool TFPlayFileDlg::event(QEvent* e) {
  // Every TVzMessageEvent is consumed, including ids other than the two handled here.
  if (e->type() == vz::TVzMessageEvent::Type()) {
    auto* m = static_cast<vz::TVzMessageEvent*>(e);
    if (m->Msg() == kMsgProgress) {
      OnProgress(static_cast<uint32_t>(m->WParam()), static_cast<uint32_t>(m->LParam()));
    } else if (m->Msg() == kMsgStopped) {
      OnStopped();
    }
    return true;
  }
  return QDialog::event(e);
}

void TFPlayFileDlg::OnProgress(uint32_t size, uint32_t pos) {
  int max = tb->maximum();
  // A size of 0 keeps the current maximum; larger values are clamped to INT_MAX. For example, size
  // 5000 at position 1200 gives a bar of 0..5000 at 1200.
  if (size > 0) max = static_cast<int>(std::min<uint32_t>(size, INT_MAX));
  // While the user drags, or for position 0, only the maximum is updated and the thumb stays put.
  if (pos > 0 && !dragging_) {
    lastReported_ = pos;
    SetBar(max, static_cast<int>(std::min<uint32_t>(pos, INT_MAX)));
  } else {
    SetBar(max, tb->value());
  }
}

void TFPlayFileDlg::OnStopped() {
  SetBar(tb->maximum(), 0);
  lastReported_ = 0;
  UpdatePlayButton();
  if (playStyle_ != QueuePlay || closing_) return;
  // Only the end of the file moves the queue on: a stop asked for here, or
  // a pane closed here, reports 11123 too.
  TPaneRec& p = panes_[0];
  // Advancement counts are read only for pane 1, the single pane QueuePlay uses.
  vz::TFilePlay* play = vz::FilePlayOf(p.player);
  if (play == nullptr) return;
  const uint32_t ends = play->EndsOfFile();
  if (ends == p.endsSeen) return;
  p.endsSeen = ends;
  const int at = static_cast<int>(fileList_.indexOf(p.fileName));
  if (at < 0 || at + 1 >= fileList_.size()) return;  // after the last file the player stays stopped
  OpenInPane(0, fileList_[at + 1]);
  SW->Select(1);
  ApplySelection();
}

void TFPlayFileDlg::SetBar(int max, int pos) {
  // The flag makes tbChange ignore value changes made by code, so progress updates never seek.
  settingBar_ = true;
  tb->setMaximum(std::max(0, max));
  tb->setValue(pos);
  settingBar_ = false;
}

// ---------------------------------------------------------------- seek bar

void TFPlayFileDlg::tbChange(int position) {
  // While dragging, the seek waits for tbMouseUp.
  if (settingBar_ || dragging_) return;
  vzFileHandle h = SelectedPlayer();
  if (h == nullptr) return;
  // Moves the helper judges too close to the last reported position, relative to the maximum, do
  // not seek.
  if (InSeekDeadZone(position, lastReported_, tb->maximum())) return;
  lastReported_ = static_cast<uint32_t>(position);
  PlayCtrl(PS_DragPos, 1, static_cast<uint32_t>(position));
}

void TFPlayFileDlg::tbMouseDown() {
  vzFileHandle h = SelectedPlayer();
  if (h == nullptr) return;
  // Pausing at press time and setting dragging_ keeps both tbChange and OnProgress off the bar
  // until release.
  vzFile_PlayCtrl(h, PS_Pause, 0, 0);
  dragging_ = true;
}

void TFPlayFileDlg::tbMouseUp() {
  if (!dragging_) return;
  dragging_ = false;
  vzFileHandle h = SelectedPlayer();
  if (h == nullptr) return;
  lastReported_ = static_cast<uint32_t>(tb->value());
  // Seeks to the released value unless the player already reports the drag-position state.
  if (vzFile_GetPlayState(h) != PS_DragPos) PlayCtrl(PS_DragPos, 1, lastReported_);
}

// ---------------------------------------------------------------- play controls

void TFPlayFileDlg::PlayCtrl(int32_t state, int32_t speed, uint32_t pos) {
  vzFileHandle h = SelectedPlayer();
  if (h == nullptr) return;
  // Every play command ends by refreshing the play/pause caption from the player's state.
  vzFile_PlayCtrl(h, state, speed, pos);
  UpdatePlayButton();
}

void TFPlayFileDlg::UpdatePlayButton() {
  vzFileHandle h = SelectedPlayer();
  // The caption shows Pause only while the player reports PS_Play; texts come from the language
  // form, with the actions' texts as defaults.
  showsPause_ = h != nullptr && vzFile_GetPlayState(h) == PS_Play;
  BtnPlay->setText(showsPause_ ? FormText(QStringLiteral("BtnPause.Caption"), ActPause->text())
                               : FormText(QStringLiteral("BtnPlay.Caption"), ActPlay->text()));
}

// The button's action follows its caption, so a click pauses a playing file and plays any other.
void TFPlayFileDlg::BtnPlayClick() { (showsPause_ ? ActPause : ActPlay)->trigger(); }

void TFPlayFileDlg::ActPlayExecute() {
  TPaneRec& p = panes_[static_cast<std::size_t>(SelectedPane())];
  // Normal play clears both fast speeds, so the next fast click starts from NextFastSpeed(0).
  p.fastBackwardSpeed = p.fastForwardSpeed = 0;
  PlayCtrl(PS_Play, 1, 0);
}

void TFPlayFileDlg::ActPauseExecute() { PlayCtrl(PS_Pause, 0, 0); }

void TFPlayFileDlg::ActStopExecute() { PlayCtrl(PS_Stop, 0, 0); }

void TFPlayFileDlg::BtnFastForwardClick() {
  TPaneRec& p = panes_[static_cast<std::size_t>(SelectedPane())];
  if (p.player == nullptr) return;
  // Each click steps the speed through NextFastSpeed and clears the opposite direction's speed.
  p.fastForwardSpeed = NextFastSpeed(p.fastForwardSpeed);
  p.fastBackwardSpeed = 0;
  PlayCtrl(PS_FastForward, p.fastForwardSpeed, 0);
}

void TFPlayFileDlg::BtnFastBackwardClick() {
  TPaneRec& p = panes_[static_cast<std::size_t>(SelectedPane())];
  if (p.player == nullptr) return;
  p.fastBackwardSpeed = NextFastSpeed(p.fastBackwardSpeed);
  p.fastForwardSpeed = 0;
  PlayCtrl(PS_FastBackward, p.fastBackwardSpeed, 0);
}

void TFPlayFileDlg::BtnStepBackwardClick() { PlayCtrl(PS_StepBackward, 0, 0); }

void TFPlayFileDlg::BtnStepForwardClick() { PlayCtrl(PS_StepForward, 0, 0); }

// ---------------------------------------------------------------- marks and Save As

void TFPlayFileDlg::BtnStartPosClick() {
  TPaneRec& p = panes_[static_cast<std::size_t>(SelectedPane())];
  if (p.player == nullptr) return;
  // Marks are taken from the bar, in the units of the progress reports.
  p.startMark = static_cast<uint32_t>(tb->value());
  PlaceMarkers();
}

void TFPlayFileDlg::BtnStopPosClick() {
  TPaneRec& p = panes_[static_cast<std::size_t>(SelectedPane())];
  if (p.player == nullptr) return;
  p.stopMark = static_cast<uint32_t>(tb->value());
  PlaceMarkers();
}

void TFPlayFileDlg::PlaceMarkers() {
  const TPaneRec& p = panes_[static_cast<std::size_t>(SelectedPane())];
  const int width = PnlMarks->width();
  const auto place = [&](QFrame* shape, uint32_t mark) {
    // A marker is hidden without a file, with a mark of 0, or in restricted mode.
    shape->setVisible(p.player != nullptr && mark > 0 && !restricted_);
    shape->move(MarkerLeft(0, mark, tb->maximum(), width) - shape->width() / 2, 0);
  };
  place(Shape1, p.startMark);
  place(Shape2, p.stopMark);
}

void TFPlayFileDlg::BtnSaveAsClick() {
  const int sel = SelectedPane();
  TPaneRec& p = panes_[static_cast<std::size_t>(sel)];
  vz::TFilePlay* play = vz::FilePlayOf(p.player);
  // Needs an open file, no restriction, no save running, and a start mark below the stop mark, so
  // an unset stop mark of 0 blocks it.
  if (play == nullptr || restricted_ || saveBusy_ || !(p.startMark < p.stopMark)) return;
  const QString dest = AskSaveName ? AskSaveName() : QString();
  if (dest.isEmpty()) return;
  const std::string source = play->FileName();
  const std::string destPath = dest.toStdString();
  // Writing over the file being played is refused before anything is paused.
  if (vz::SameFile(source, destPath)) {
    ShowMessage(SdkFormat(SdkMsg(QStringLiteral("FileSaveAs_SameFile"),
                                 QStringLiteral("The file %s is being played and cannot be overwritten.")),
                          dest));
    return;
  }
  vzFile_PlayCtrl(p.player, PS_Pause, 0, 0);
  UpdatePlayButton();
  // Header() must point to at least 256 bytes. The header, source name and marks are copied so the
  // worker never touches the player.
  std::vector<uint8_t> header(play->Header(), play->Header() + 256);
  const uint32_t from = p.startMark;
  const uint32_t to = p.stopMark;
  saveBusy_ = true;
  BtnSaveAs->setEnabled(false);
  RunWorker(
      this, [source, header, from, to, destPath] { return vz::CutRecFile(source, header.data(), from, to, destPath, {}); },
      [this, dest, player = p.player](bool ok) {
        // The pane may have moved or closed meanwhile: find the player.
        for (TPaneRec& rec : panes_) {
          // The result is matched by player handle, since the pane may have been dragged or closed
          // meanwhile. Marks are cleared wherever it now sits.
          if (rec.player == player) rec.startMark = rec.stopMark = 0;
        }
        saveBusy_ = false;
        BtnSaveAs->setEnabled(true);
        PlaceMarkers();
        ShowMessage(ok ? SdkFormat(SdkMsg(QStringLiteral("FileSaveAs_Succeed"), QStringLiteral("%s")), dest)
                       : SdkFormat(SdkMsg(QStringLiteral("FileSaveAs_Failure"), QStringLiteral("%s")), dest));
        for (TPaneRec& rec : panes_) {
          // Play resumes only if the player is still open in some pane.
          if (rec.player == player) vzFile_PlayCtrl(player, PS_Play, 1, 0);
        }
        UpdatePlayButton();
      });
}

// ---------------------------------------------------------------- snapshot, zoom, mute, menus

void TFPlayFileDlg::BtnSnapShotClick() {
  vz::TFilePlay* play = vz::FilePlayOf(SelectedPlayer());
  if (play == nullptr) return;
  QImage picture;
  // The picture is taken on the GUI thread and saved as JPEG beside the record file on a worker;
  // the result is ignored.
  if (!play->Snapshot(picture)) return;
  const std::string folder = vz::FolderOf(play->FileName());
  RunWorker(
      this, [picture, folder] { return vz::SaveJpegFile(picture, vz::SnapshotFileName(folder, 0, "jpg")); },
      [](bool) {});
}

void TFPlayFileDlg::BtnZoomClick() {
  vzFileHandle h = SelectedPlayer();
  if (h == nullptr) return;
  // The zoom dialog runs modally on the selected player's handle.
  TFFileZoomDlg zoom(h, this);
  zoom.exec();
}

void TFPlayFileDlg::ChkMuteClick() {
  // Mute applies to the selected player through ApplySelection and is saved at once.
  ApplySelection();
  vz::RegWriteBool("", "Mute", ChkMute->isChecked(), kSettingsKey);
}

void TFPlayFileDlg::BtnCloseClick() { reject(); }

void TFPlayFileDlg::mOpenClick() {
  if (restricted_ || !AskOpenNames) return;
  QStringList names = AskOpenNames();
  // Sorted again because a replaced hook may not sort.
  names.sort();
  if (!names.isEmpty()) OpenFiles(names);
}

void TFPlayFileDlg::mSplitClick(int panes) {
  // A count not in kSplitChoices is ignored; a valid one is saved only after it is applied.
  if (!ValidSplit(panes)) return;
  SW->SetSplitNum(panes);
  for (QAction* a : mSplit->actions()) a->setChecked(a->text().toInt() == panes);
  SyncTargets();
  vz::RegWriteInteger("", "SplitNum", panes, kSettingsKey);
}

void TFPlayFileDlg::mPlayStyleClick(QAction* chosen) { SetPlayStyle(chosen == mQueuePlay ? QueuePlay : SynchPlay); }

void TFPlayFileDlg::mImgEqualScalingClick() { SetEqualScaling(!equalScaling_); }

// ---------------------------------------------------------------- dropped files

void TFPlayFileDlg::dragEnterEvent(QDragEnterEvent* e) {
  // Only drags with URLs are accepted; DropFiles later drops names that are not record files.
  if (e->mimeData()->hasUrls()) e->acceptProposedAction();
}

void TFPlayFileDlg::dropEvent(QDropEvent* e) {
  QStringList names;
  for (const QUrl& u : e->mimeData()->urls()) {
    // Non-local URLs are skipped.
    if (u.isLocalFile()) names << u.toLocalFile();
  }
  DropFiles(names);
  e->acceptProposedAction();
}

}  // namespace vzsdk
