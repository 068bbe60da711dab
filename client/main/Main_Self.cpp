// TFMain: building the form, first show, skin, rights and the timers.
// The handlers are in Main_SelfActions.cpp.
#include "Main_Self.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QTreeWidgetItem>
#include <QToolButton>
#include <QVBoxLayout>
#include <chrono>

#include "AppLang.h"
#include "AppText.h"
#include "ConsoleAlarms.h"
#include "ConsoleSkin.h"
#include "DevTree.h"
#include "DevTreeView.h"
#include "ElideLabel.h"
#include "ImageList.h"
#include "LangForm.h"
#include "PaneStateIcons.h"
#include "SplitWindowEx.h"
#include "class_App.h"
#include "ConsoleRecording.h"
#include "class_ConnectEngine.h"
#include "class_DevLst.h"

namespace {

// These are the pane counts of the split buttons, in button order. Each value is also that
// button's Tag and ends its object name: index 2 gives "BtnSplit6" with Tag 6.
constexpr int kSplitTags[10] = {1, 4, 6, 8, 9, 10, 16, 25, 36, 64};
// PnlAll has this fixed width, so only the screens grow or shrink with the window.
constexpr int kRightPanelWidth = 300;

// The tree's node pictures: a screen for a group, a grey dot offline, a green dot online.
TImageList* MakeTreeImages(QObject* parent) {
  // Images are made for every index from 0 to kImgOnline, so each index the tree stores is a valid
  // position in the list; indices 1 to 3 stay transparent.
  constexpr int kSize = 16;
  auto* list = new TImageList(kSize, kSize, parent);
  for (int i = 0; i <= DevTree::kImgOnline; ++i) {
    QImage img(kSize, kSize, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    if (i == DevTree::kImgGroup) {
      p.setPen(QPen(QColor(0x7f, 0xb8, 0xe6), 1.5));
      p.drawRoundedRect(QRectF(1.5, 3.5, 13, 9), 1.5, 1.5);
      p.drawLine(QPointF(5, 14.5), QPointF(11, 14.5));
    } else if (i == DevTree::kImgOffline || i == DevTree::kImgOnline) {
      p.setPen(Qt::NoPen);
      p.setBrush(i == DevTree::kImgOnline ? QColor(0x4c, 0xc3, 0x6a) : QColor(0x78, 0x80, 0x88));
      p.drawEllipse(QRectF(4, 4, 8, 8));
    }
    p.end();
    // The position of each image in the list is its index, so images must be added in loop order.
    list->Add(img);
  }
  return list;
}

// The tag is kept in the "Tag" property, which the split buttons' handler reads on every click.
// The caption also serves as the tool tip, so an icon-only button still names itself. Big buttons
// put their text under a 32-pixel icon and have a minimum width of 66; small ones show only a
// 26-pixel icon.
QToolButton* MakeButton(QWidget* parent, const char* name, const QString& caption, int tag, bool big) {
  auto* b = new QToolButton(parent);
  b->setObjectName(name);
  b->setText(caption);
  b->setToolTip(caption);
  b->setProperty("Tag", tag);
  b->setAutoRaise(true);
  b->setIconSize(big ? QSize(32, 32) : QSize(26, 26));
  b->setToolButtonStyle(big ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly);
  if (big) b->setMinimumWidth(66);
  return b;
}

QWidget* MakePanel(QWidget* parent, const char* name) {
  auto* w = new QWidget(parent);
  w->setObjectName(name);
  return w;
}

QLabel* MakeLabel(QWidget* parent, const char* name) {
  auto* l = new QLabel(parent);
  l->setObjectName(name);
  return l;
}

}  // namespace

// Only the widgets are built here; the engine, recording and language come later, from SetApp.
TFMain::TFMain(QWidget* parent) : QMainWindow(parent) {
  setObjectName("FMain");
  setWindowTitle("vzSurveillance");
  resize(1280, 760);
  BuildForm();
}

TFMain::~TFMain() {
  // The timers stop first, so no tick reaches the engine or the recorder while they are being
  // destroyed.
  TimState->stop();
  TimDelayActive->stop();
  // Recording goes before the engine because it was built holding a reference to *engine_.
  recording_.reset();
  // The engine ends its workers and frees its players before the screens it draws into go.
  engine_.reset();
}

TSplitWindowEx* TFMain::Screen(int screen) const {
  // Screens are numbered from 1 to kScreens and screens_[0] is never filled here; any other number
  // gives nullptr.
  return screen >= 1 && screen <= kScreens ? screens_[static_cast<size_t>(screen)] : nullptr;
}

void TFMain::BuildForm() {
  auto* back = MakePanel(this, "PnlBack");
  setCentralWidget(back);
  auto* backLay = new QVBoxLayout(back);
  backLay->setContentsMargins(0, 0, 0, 0);
  backLay->setSpacing(0);

  // ---- title bar
  PnlTB = MakePanel(back, "PnlTB");
  auto* tb = new QHBoxLayout(PnlTB);
  tb->setContentsMargins(12, 2, 4, 2);
  LblTitle = MakeLabel(PnlTB, "LblTitle");
  LblTitle->setText(windowTitle());
  lblUser = MakeLabel(PnlTB, "lblUser");
  LblDate = MakeLabel(PnlTB, "LblDate");
  LblTime = MakeLabel(PnlTB, "LblTime");
  BtnHelp = MakeButton(PnlTB, "BtnHelp", tr("Language"), 0, false);
  BtnMin = MakeButton(PnlTB, "BtnMin", tr("Minimise"), 0, false);
  BtnMax = MakeButton(PnlTB, "BtnMax", tr("Restore"), 0, false);
  BtnExit = MakeButton(PnlTB, "BtnExit", tr("Exit"), 0, false);
  tb->addWidget(LblTitle);
  tb->addStretch(1);
  // The user, date and time labels are each followed by 14 pixels of space.
  for (QWidget* w : {static_cast<QWidget*>(lblUser), static_cast<QWidget*>(LblDate), static_cast<QWidget*>(LblTime)}) {
    tb->addWidget(w);
    tb->addSpacing(14);
  }
  for (QToolButton* b : {BtnHelp, BtnMin, BtnMax, BtnExit}) tb->addWidget(b);
  backLay->addWidget(PnlTB);

  auto* body = new QHBoxLayout;
  body->setContentsMargins(0, 0, 0, 0);
  body->setSpacing(0);
  backLay->addLayout(body, 1);

  // ---- left: screens and the layout bar
  auto* left = new QVBoxLayout;
  left->setContentsMargins(4, 4, 4, 0);
  left->setSpacing(2);
  PnlClient1 = MakePanel(back, "PnlClient1");
  auto* screensLay = new QVBoxLayout(PnlClient1);
  screensLay->setContentsMargins(0, 0, 0, 0);
  for (int i = 1; i <= kScreens; ++i) {
    auto* sw = new TSplitWindowEx(PnlClient1);
    sw->setObjectName(QString("sw%1").arg(i));
    sw->setProperty("Tag", i);
    sw->SetCanDblClick(true);
    sw->SetTitleShow(true);
    sw->SetTitleHeight(20);
    sw->SetLineWidth(1);
    // All kScreens split windows sit in one layout, and only screen 1 starts visible.
    sw->setVisible(i == 1);
    screensLay->addWidget(sw);
    screens_[static_cast<size_t>(i)] = sw;
  }
  left->addWidget(PnlClient1, 1);

  PnlDevCmd = MakePanel(back, "PnlDevCmd");
  auto* cmd = new QHBoxLayout(PnlDevCmd);
  cmd->setContentsMargins(0, 2, 0, 2);
  cmd->setSpacing(2);
  for (size_t i = 0; i < BtnSplit.size(); ++i) {
    // For example, the button at index 4 is named "BtnSplit9", and its caption and tag are 9.
    const QByteArray name = "BtnSplit" + QByteArray::number(kSplitTags[i]);
    BtnSplit[i] = MakeButton(PnlDevCmd, name.constData(), tr("%1 panes").arg(kSplitTags[i]), kSplitTags[i], false);
    BtnSplit[i]->setCheckable(true);
    cmd->addWidget(BtnSplit[i]);
  }
  cmd->addSpacing(16);
  BtnPreScreen = MakeButton(PnlDevCmd, "BtnPreScreen", tr("Previous screen"), -1, false);
  BtnNextScreen = MakeButton(PnlDevCmd, "BtnNextScreen", tr("Next screen"), 1, false);
  BtnCycle = MakeButton(PnlDevCmd, "BtnCycle", tr("Cycle screens"), 0, false);
  BtnCycle->setCheckable(true);
  BtnCycleDel = MakeButton(PnlDevCmd, "BtnCycleDel", tr("Shorter interval"), -1, false);
  lblInterval = MakeLabel(PnlDevCmd, "lblInterval");
  lblInterval->setMinimumWidth(28);
  lblInterval->setAlignment(Qt::AlignCenter);
  BtnCycleAdd = MakeButton(PnlDevCmd, "BtnCycleAdd", tr("Longer interval"), 1, false);
  for (QWidget* w : std::initializer_list<QWidget*>{BtnPreScreen, BtnNextScreen, BtnCycle, BtnCycleDel, lblInterval,
                                                    BtnCycleAdd}) {
    cmd->addWidget(w);
  }
  cmd->addSpacing(16);
  LblHint = new TElideLabel(PnlDevCmd);  // a long hint ends in "..." and shows whole as its tool tip
  LblHint->setObjectName("LblHint");
  LblHint->setMinimumWidth(40);
  cmd->addWidget(LblHint, 1);
  left->addWidget(PnlDevCmd);
  body->addLayout(left, 1);

  // ---- right panel
  PnlAll = MakePanel(back, "PnlAll");
  PnlAll->setFixedWidth(kRightPanelWidth);
  auto* right = new QVBoxLayout(PnlAll);
  right->setContentsMargins(6, 6, 6, 6);
  right->setSpacing(6);
  auto* tabs = new QHBoxLayout;
  BtnLive = MakeButton(PnlAll, "BtnLive", tr("Monitor"), 0, true);
  BtnMap = MakeButton(PnlAll, "BtnMap", tr("Map"), 1, true);
  BtnSystem = MakeButton(PnlAll, "BtnSystem", tr("System"), 2, true);
  BtnMap->hide();
  for (QToolButton* b : {BtnLive, BtnMap, BtnSystem}) {
    b->setCheckable(true);
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setIconSize(QSize(24, 24));
    tabs->addWidget(b, 1);
  }
  BtnLive->setChecked(true);
  right->addLayout(tabs);

  // PnlAll1 holds PnlLive and PnlSystem; PnlSystem starts hidden, so the live panel is the one
  // shown.
  PnlAll1 = MakePanel(PnlAll, "PnlAll1");
  auto* all1 = new QVBoxLayout(PnlAll1);
  all1->setContentsMargins(0, 0, 0, 0);
  right->addWidget(PnlAll1, 1);

  PnlLive = MakePanel(PnlAll1, "PnlLive");
  auto* live = new QVBoxLayout(PnlLive);
  live->setContentsMargins(0, 0, 0, 0);
  auto* listTabs = new QHBoxLayout;
  BtnDevList = MakeButton(PnlLive, "BtnDevList", tr("Devices"), 0, false);
  BtnDevControl = MakeButton(PnlLive, "BtnDevControl", tr("PTZ and colour"), 1, false);
  BtnDevList->setCheckable(true);
  BtnDevList->setChecked(true);
  BtnDevControl->setCheckable(true);
  listTabs->addWidget(BtnDevList);
  listTabs->addWidget(BtnDevControl);
  listTabs->addStretch(1);
  live->addLayout(listTabs);
  PnlDevList = MakePanel(PnlLive, "PnlDevList");
  auto* devList = new QVBoxLayout(PnlDevList);
  devList->setContentsMargins(0, 0, 0, 0);
  tvDev = new TDevTreeView(PnlDevList);
  tvDev->setObjectName("tvDev");
  treeImages_ = MakeTreeImages(this);
  tvDev->setIconSize(QSize(treeImages_->Width(), treeImages_->Height()));
  devList->addWidget(tvDev);
  live->addWidget(PnlDevList, 1);
  PnlDevControl = MakePanel(PnlLive, "PnlDevControl");
  // The device control panel starts hidden, matching BtnDevList being checked.
  PnlDevControl->hide();
  live->addWidget(PnlDevControl, 1);

  auto* cmdGrid = new QGridLayout;
  cmdGrid->setSpacing(2);
  BtnConnect = MakeButton(PnlLive, "BtnConnect", tr("Connect"), 0, true);
  BtnDisconn = MakeButton(PnlLive, "BtnDisconn", tr("Disconnect"), 0, true);
  BtnDelDev = MakeButton(PnlLive, "BtnDelDev", tr("Delete"), 0, true);
  BtnSnapshot = MakeButton(PnlLive, "BtnSnapshot", tr("Snapshot"), 0, true);
  BtnRec = MakeButton(PnlLive, "BtnRec", tr("Record"), 0, true);
  BtnRec->setCheckable(true);
  BtnTalk = MakeButton(PnlLive, "BtnTalk", tr("Talk"), 0, true);
  BtnTalk->setCheckable(true);
  BtnCaptureSearch = MakeButton(PnlLive, "BtnCaptureSearch", tr("Snapshots"), 0, true);
  BtnAlarm = MakeButton(PnlLive, "BtnAlarm", tr("Alarm"), 0, true);
  BtnDevSetup = MakeButton(PnlLive, "BtnDevSetup", tr("Setup"), 0, true);
  BtnRemotePlay = MakeButton(PnlLive, "BtnRemotePlay", tr("Playback"), 0, true);
  BtnPlayFile = MakeButton(PnlLive, "BtnPlayFile", tr("Files"), 0, true);
  int n = 0;
  for (QToolButton* b :
       {BtnConnect, BtnDisconn, BtnDelDev, BtnSnapshot, BtnRec, BtnTalk, BtnRemotePlay, BtnCaptureSearch,
        BtnPlayFile, BtnAlarm, BtnDevSetup}) {
    // Connect and Disconnect both land in cell (0,0) because n does not advance after Connect. The
    // other nine buttons fill cells (0,1) to (2,1): Talk at (1,0) and DevSetup at (2,1).
    cmdGrid->addWidget(b, n / 4, n % 4);
    if (b != BtnConnect) ++n;  // Connect and Disconnect share a place: one is visible
  }
  live->addLayout(cmdGrid);
  all1->addWidget(PnlLive, 1);

  PnlSystem = MakePanel(PnlAll1, "PnlSystem");
  auto* sys = new QGridLayout(PnlSystem);
  sys->setContentsMargins(0, 0, 0, 0);
  BtnDevManage = MakeButton(PnlSystem, "BtnDevManage", tr("Devices"), 0, true);
  BtnGroupManage = MakeButton(PnlSystem, "BtnGroupManage", tr("Groups"), 0, true);
  BtnSysSetup = MakeButton(PnlSystem, "BtnSysSetup", tr("Parameters"), 0, true);
  BtnDevRecCfg = MakeButton(PnlSystem, "BtnDevRecCfg", tr("Recording"), 0, true);
  BtnSysLog = MakeButton(PnlSystem, "BtnSysLog", tr("Log"), 0, true);
  BtnUserManage = MakeButton(PnlSystem, "BtnUserManage", tr("Users"), 0, true);
  BtnModifyPsd = MakeButton(PnlSystem, "BtnModifyPsd", tr("Password"), 0, true);
  BtnDevSearch = MakeButton(PnlSystem, "BtnDevSearch", tr("Search"), 0, true);
  BtnNVRManage = MakeButton(PnlSystem, "BtnNVRManage", tr("Appliances"), 0, true);
  // The LAN search runs in the device dialog (Devices); this button stays hidden.
  for (QToolButton* b : {BtnDevSearch}) b->hide();
  n = 0;
  for (QToolButton* b : {BtnDevManage, BtnGroupManage, BtnDevRecCfg, BtnSysSetup, BtnSysLog, BtnUserManage,
                         BtnModifyPsd, BtnNVRManage}) {
    // Eight buttons in three columns fill rows 0 to 2; n ends at 8.
    sys->addWidget(b, n / 3, n % 3);
    ++n;
  }
  // (8 + 2) / 3 = 3 is the first empty row. Stretching it and column 3 keeps the buttons packed at
  // the top left.
  sys->setRowStretch((n + 2) / 3, 1);
  sys->setColumnStretch(3, 1);
  PnlSystem->hide();
  all1->addWidget(PnlSystem, 1);
  body->addWidget(PnlAll);

  // ---- pane popup
  pmSW = new QMenu(this);
  pmSW->setObjectName("pmSW");
  mConnect = pmSW->addAction(BtnConnect->text());
  mDisconn = pmSW->addAction(BtnDisconn->text());
  mDelete = pmSW->addAction(BtnDelDev->text());
  mSnapshot = pmSW->addAction(BtnSnapshot->text());
  mRec = pmSW->addAction(BtnRec->text());
  mTalk = pmSW->addAction(BtnTalk->text());
  mRemotePlay = pmSW->addAction(BtnRemotePlay->text());
  mDevSetup = pmSW->addAction(BtnDevSetup->text());
  mMute = pmSW->addAction(tr("Mute"));
  mZoom = pmSW->addAction(tr("Zoom"));
  pmSW->addSeparator();
  mFullScreenOpen = pmSW->addAction(tr("Full screen"));
  mFullScreenClose = pmSW->addAction(tr("Leave full screen"));
  mFullScreenClose->setVisible(false);
  // These three are checkable, so they can show a state that is on or off.
  for (QAction* a : {mRec, mTalk, mMute}) a->setCheckable(true);
  // Named, so the language component reaches the popup's items.
  for (auto [a, name] : {std::pair{mConnect, "mConnect"}, {mDisconn, "mDisconn"}, {mDelete, "mDelete"},
                         {mSnapshot, "mSnapshot"}, {mRec, "mRec"}, {mTalk, "mTalk"}, {mRemotePlay, "mRemotePlay"},
                         {mDevSetup, "mDevSetup"}, {mMute, "mMute"}, {mZoom, "mZoom"},
                         {mFullScreenOpen, "mFullScreenOpen"}, {mFullScreenClose, "mFullScreenClose"}}) {
    a->setObjectName(name);
  }

  // TimState is not started here. FormShow starts TimDelayActive, and TimDelayActiveTimer starts
  // TimState once the window is registered.
  TimState = new QTimer(this);
  TimState->setObjectName("TimState");
  TimState->setInterval(1000);
  TimDelayActive = new QTimer(this);
  TimDelayActive->setObjectName("TimDelayActive");
  TimDelayActive->setInterval(100);

  // ---- wiring (typed connects)
  for (QToolButton* b : {BtnLive, BtnMap, BtnSystem})
    connect(b, &QToolButton::clicked, this, [this, b] { BtnLiveClick(b); });
  for (QToolButton* b : {BtnDevList, BtnDevControl})
    connect(b, &QToolButton::clicked, this, [this, b] { BtnDevListClick(b); });
  for (QToolButton* b : BtnSplit)
    connect(b, &QToolButton::clicked, this, [this, b] { BtnSplit1Click(b->property("Tag").toInt()); });
  // false steps to the previous screen, true to the next.
  connect(BtnPreScreen, &QToolButton::clicked, this, [this] { BtnPreScreenClick(false); });
  connect(BtnNextScreen, &QToolButton::clicked, this, [this] { BtnPreScreenClick(true); });
  connect(BtnCycle, &QToolButton::clicked, this, &TFMain::BtnCycleClick);
  connect(BtnCycleAdd, &QToolButton::clicked, this, [this] { BtnCycleAddClick(1); });
  connect(BtnCycleDel, &QToolButton::clicked, this, [this] { BtnCycleAddClick(-1); });
  connect(BtnConnect, &QToolButton::clicked, this, &TFMain::BtnConnectClick);
  connect(BtnDisconn, &QToolButton::clicked, this, &TFMain::BtnDisconnClick);
  connect(BtnDelDev, &QToolButton::clicked, this, &TFMain::BtnDelDevClick);
  connect(BtnSnapshot, &QToolButton::clicked, this, &TFMain::BtnSnapshotClick);
  connect(BtnRec, &QToolButton::clicked, this, &TFMain::BtnRecClick);
  connect(BtnTalk, &QToolButton::clicked, this, &TFMain::BtnTalkClick);
  connect(BtnCaptureSearch, &QToolButton::clicked, this, &TFMain::ActCaptureSearchExecute);
  connect(BtnModifyPsd, &QToolButton::clicked, this, &TFMain::ActModifyPsdExecute);
  connect(BtnGroupManage, &QToolButton::clicked, this, &TFMain::BtnGroupManageClick);
  connect(BtnDevManage, &QToolButton::clicked, this, &TFMain::ActDevManageExecute);
  connect(BtnSysSetup, &QToolButton::clicked, this, &TFMain::ActSysSetupExecute);
  connect(BtnDevRecCfg, &QToolButton::clicked, this, [this] {
    // recording_ exists only after SetApp, so a click before that does nothing.
    if (recording_ && BtnDevRecCfg->isEnabled()) recording_->OpenRecordConfig(this);
  });
  connect(BtnUserManage, &QToolButton::clicked, this, &TFMain::ActUserManageExecute);
  connect(BtnSysLog, &QToolButton::clicked, this, &TFMain::ActLogSearchExecute);
  connect(BtnRemotePlay, &QToolButton::clicked, this, &TFMain::ActRemotePlayExecute);
  connect(BtnDevSetup, &QToolButton::clicked, this, &TFMain::BtnDevSetupClick);
  connect(BtnPlayFile, &QToolButton::clicked, this, &TFMain::ActFilePlayExecute);
  connect(mConnect, &QAction::triggered, this, &TFMain::BtnConnectClick);
  connect(mDisconn, &QAction::triggered, this, &TFMain::BtnDisconnClick);
  connect(mDelete, &QAction::triggered, this, &TFMain::BtnDelDevClick);
  connect(mSnapshot, &QAction::triggered, this, &TFMain::BtnSnapshotClick);
  connect(mRec, &QAction::triggered, this, &TFMain::BtnRecClick);
  connect(mTalk, &QAction::triggered, this, &TFMain::BtnTalkClick);
  connect(mRemotePlay, &QAction::triggered, this, &TFMain::ActRemotePlayExecute);
  connect(mDevSetup, &QAction::triggered, this, &TFMain::BtnDevSetupClick);
  connect(mMute, &QAction::triggered, this, &TFMain::mMuteClick);
  connect(mZoom, &QAction::triggered, this, &TFMain::mZoomClick);
  connect(BtnNVRManage, &QToolButton::clicked, this, &TFMain::BtnNVRManageClick);
  connect(mFullScreenOpen, &QAction::triggered, this, [this] { mFullScreenOpenClick(true); });
  connect(mFullScreenClose, &QAction::triggered, this, [this] { mFullScreenOpenClick(false); });
  connect(pmSW, &QMenu::aboutToShow, this, &TFMain::pmSWPopup);
  connect(BtnMin, &QToolButton::clicked, this, &QWidget::showMinimized);
  // The same button maximises or restores, depending on the window's current state.
  connect(BtnMax, &QToolButton::clicked, this, [this] { isMaximized() ? showNormal() : showMaximized(); });
  // close() goes through closeEvent, which hands the decision to OnCloseRequest when it is set.
  connect(BtnExit, &QToolButton::clicked, this, &QWidget::close);
  connect(TimState, &QTimer::timeout, this, &TFMain::TimStateTimer);
  connect(TimDelayActive, &QTimer::timeout, this, &TFMain::TimDelayActiveTimer);
  // The handlers take no arguments; the signals' node arguments are dropped.
  connect(tvDev, &QTreeWidget::itemClicked, this, [this] { tvDevClick(); });
  connect(tvDev, &QTreeWidget::currentItemChanged, this, [this] { tvDevChange(); });
  connect(tvDev, &QTreeWidget::itemDoubleClicked, this, [this] { tvDevDblClick(); });
  // The pictures now, so that no button is ever laid out with its caption
  // in place of its picture (that width would stay the window's minimum).
  TConsoleSkin::Load(TConsoleSkin::FindFolder()).ApplyButtonImages(this);
  // The drag rules live in the window; the tree widget only asks.
  tvDev->OnDragOver = [this](QTreeWidgetItem* node, QTreeWidgetItem* target) { return tvDevDragOver(node, target); };
  tvDev->OnDragDrop = [this](QTreeWidgetItem* node, QTreeWidgetItem* target) { tvDevDragDrop(node, target); };

  for (int i = 1; i <= kScreens; ++i) {
    TSplitWindowEx* sw = Screen(i);
    sw->SetPopupMenu(pmSW);
    // The pane arguments of the callback are dropped; swoldSelected takes none.
    sw->OnSelected = [this](QObject*, TDspItem*, int) { swoldSelected(); };
    sw->OnDblClick = [this](QObject*) { swoldDblClick(); };
    sw->OnMouseUp = [this, sw](QObject*, Qt::MouseButton button, Qt::KeyboardModifiers, int x, int y) {
      // Only a left-button release is passed on, with the pane under the cursor found by HitTest.
      if (button == Qt::LeftButton) swoldMouseUp(sw->HitTest(x, y));
    };
    sw->OnDragOver = [this, sw](QObject*, QObject* source, const QMimeData*, int x, int y, bool& accept) {
      // Only drags that start in this window's device tree are accepted; anything else is refused.
      accept = source == tvDev && swoldDragOver(tvDev->currentItem(), sw->HitTest(x, y));
    };
    sw->OnDragDrop = [this, sw](QObject*, QObject* source, const QMimeData*, int x, int y) {
      if (source == tvDev) swoldDragDrop(tvDev->currentItem(), sw->HitTest(x, y));
    };
    // i is captured by value, so each screen's callback knows its own number. Layout changes reach
    // the engine only after the first show and only for the screen on display.
    sw->OnResize = [this, i](QObject*) {
      if (engine_ && shown_ && i == currentScreen_) engine_->LayoutChanged(i);
    };
  }
}

void TFMain::SetApp(TApp* app) {
  // Only the first non-null app is taken; any later call, or a call with nullptr, is ignored.
  if (app_ != nullptr || app == nullptr) return;
  app_ = app;
  devLst_ = app->DevLst();
  const TAppSettings& s = app->Settings;
  vz::TConsoleSettings cs;
  // The stored settings hold these flags as ints; any non-zero value means on.
  cs.ImgEqualScaling = s.IsImgEqualScaling != 0;
  cs.RecTimeLenNml = s.RecTimeLenNml;
  cs.RecTimeLenAlm = s.RecTimeLenAlm;
  cs.SnapshotPath = s.SnapshotPath;
  cs.ForcedSubStream = s.IsForcedSubStream != 0;
  cs.DDrawMode = s.DDrawMode;
  // The callbacks go into cs before the engine is built, because the engine takes cs when it is
  // constructed.
  TConsoleRecording::FillCallbacks(cs);
  AttachConsoleAlarms(cs, *app_);
  engine_ = std::make_unique<vz::TConnectEngine>(*devLst_, cs);
  // The alarm configuration is set now and read again on every status tick.
  engine_->Alarms()->SetConfig(ConsoleAlarmConfig(*app_));
  SetUpDevControl();
  // The recorder is built after the engine, since it is given *engine_; its messages go to the
  // hint label.
  recording_ = std::make_unique<TConsoleRecording>(*app, *engine_, [this](const std::string& text) {
    LblHint->setText(QString::fromStdString(text));
  });
  // The engine asks the window for a screen's grid and for the screen on display, instead of
  // holding the widgets itself.
  engine_->GridOf = [this](int screen) { return Screen(screen); };
  engine_->CurrentScreen = [this] { return currentScreen_; };
  engine_->OnActState = [this] { ActState(); };
  // A failed connect shows in the hint and is written as a log entry of kind 1, prefixed with the
  // device's address.
  engine_->OnConnectFailed = [this](uint32_t, const std::string& devIP) {
    const std::string text = devIP + " " + app_->LogTexts.ConnFailure;
    LblHint->setText(QString::fromStdString(text));
    app_->WriteLog(1, app_->UserName, text);
  };
  engine_->OnRemoved = [this](uint32_t) {
    // The device list is saved first, so the rebuilt tree reflects the list without the removed
    // record.
    devLst_->SaveDevices();
    RebuildTree();
  };
  engine_->OnTreeImage = [this](uint32_t id, int image) {
    QTreeWidgetItem* node = DevTree::FindDevNode(tvDev, id);
    DevTree::SetNodeImage(node, image, treeImages_);
    // A connection takes the name the device reports: the node follows (with the duplicate-name rule).
    if (node != nullptr && node->text(0).toStdString() != devLst_->NameOf(id)) {
      // RefreshName may give the record its default name when another node already shows the
      // reported name; NameOf below reads the result.
      DevTree::RefreshName(tvDev, *devLst_, id);
      const TDevRecord* r = devLst_->FindById(id);
      TSplitWindowEx* g = r != nullptr ? Screen(r->PlayGroup) : nullptr;
      // The pane title changes only when the pane at the record's PlayIndex still holds this
      // record, so a pane since given to another record keeps its title.
      if (g != nullptr && g->Items(r->PlayIndex) != nullptr &&
          vz::TConnectEngine::IdOfPane(g->Items(r->PlayIndex)->Data()) == id) {
        g->Items(r->PlayIndex)->Title = QString::fromStdString(devLst_->NameOf(id));
        g->RefreshItem(r->PlayIndex);
      }
    }
  };
  langForm_ = AttachAppLanguage(*app, this);
  langForm_->OnLanguageChange = [this](QObject*, const QString&) { LangFormLanguageChange(); };
  auto* pmHelp = new QMenu(BtnHelp);
  pmHelp->setObjectName("pmHelp");
  langForm_->SetPopupMenu(pmHelp);
  // The language list refills the menu: About goes back on top at each popup.
  ActAbout = new QAction(tr("About"), this);
  ActAbout->setObjectName("ActAbout");
  connect(ActAbout, &QAction::triggered, this, &TFMain::ActAboutExecute);
  ActNetCfg = new QAction(tr("Network settings"), this);
  ActNetCfg->setObjectName("ActNetCfg");
  connect(ActNetCfg, &QAction::triggered, this, &TFMain::ActNetCfgExecute);
  ActSuggestion = new QAction(tr("Suggestion"), this);
  ActSuggestion->setObjectName("ActSuggestion");
  connect(ActSuggestion, &QAction::triggered, this, &TFMain::ActSuggestionExecute);
  connect(pmHelp, &QMenu::aboutToShow, this, [this, pmHelp] {
    // If About is still in the menu, the menu has not been refilled since the last popup.
    if (pmHelp->actions().contains(ActAbout)) return;
    const QList<QAction*> languages = pmHelp->actions();
    QAction* before = languages.isEmpty() ? nullptr : languages.first();
    // The three actions go before the first language entry, with a separator between. If the menu
    // is empty, they are appended and no separator is added.
    pmHelp->insertActions(before, {ActAbout, ActSuggestion, ActNetCfg});
    if (before != nullptr) pmHelp->insertSeparator(before);
  });
  connect(BtnHelp, &QToolButton::clicked, this,
          [this, pmHelp] { pmHelp->popup(BtnHelp->mapToGlobal(QPoint(0, BtnHelp->height()))); });
}

void TFMain::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // FormShow sets shown_, so later shows (after a minimise, for instance) do not run it again.
  if (!shown_) FormShow();
}

// First show, once.
void TFMain::FormShow() {
  shown_ = true;
  // The skin is loaded again here for its colours; BuildForm used it only for the button images.
  const TConsoleSkin skin = TConsoleSkin::Load(TConsoleSkin::FindFolder());
  LblHint->clear();
  lblUser->clear();
  if (app_ != nullptr) {
    LangFormLanguageChange();
    lblInterval->setText(QString::fromStdString(app_->Settings.CycleInterval));
    BtnCycle->setChecked(app_->Settings.CycleActive != 0);
  } else {
    // Without an app the cycle interval label shows 10, and the cycle button is left unchecked.
    lblInterval->setText("10");
  }
  // One list of pane state images is shared by every screen.
  TImageList* paneStates = MakePaneStateImages(this);
  for (int i = 1; i <= kScreens; ++i) {
    TSplitWindowEx* sw = Screen(i);
    sw->SetTitleFontColor(skin.FontColor);
    sw->SetColorBrush(skin.PlayColor);
    sw->SetTitlebgColor(skin.BGColor);
    sw->SetColorBorder(skin.BGColor.lighter(160));
    sw->SetColorSelected(QColor(0x3d, 0xa5, 0xf4));
    sw->SetTitleStateImgLst(paneStates);
    if (app_ != nullptr) sw->SetFullScreenToDeskTop(app_->Settings.IsFullScreenToDeskTop != 0);
  }
  // Screen 1 opens with group 1's split count, or 16 when there is no device list.
  const int split = devLst_ != nullptr ? devLst_->Groups[1].SplitNum : 16;
  Screen(1)->SetSplitNum(split);
  ShowSplitDown(split);

  // Colours: the skin's, calm and dark; a readable size at 1366x768 and above.
  const QString bg = skin.BGColor.name(), fg = skin.FontColor.name();
  const QString panel = skin.BGColor.lighter(125).name(), edge = skin.BGColor.lighter(170).name();
  // The arguments fill the placeholders in order: %1 background, %2 text, %3 panels (background
  // lightened to 125 %), %4 edges (lightened to 170 %), %5 the clock's colour.
  setStyleSheet(QString("QWidget#PnlBack, QWidget#PnlTB, QWidget#PnlDevCmd, QWidget#PnlAll, QWidget#PnlAll1,"
                        " QWidget#PnlLive, QWidget#PnlSystem, QWidget#PnlDevList { background: %1; }"
                        " QWidget#PnlTB { border-bottom: 1px solid %4; }"
                        " QWidget#PnlAll { border-left: 1px solid %4; }"
                        " QLabel { color: %2; font-size: 10pt; }"
                        " QLabel#LblTitle { font-size: 12pt; font-weight: bold; }"
                        " QLabel#LblTime { color: %5; font-size: 12pt; font-weight: bold; }"
                        " QToolButton { color: %2; border: 1px solid transparent; border-radius: 4px; padding: 2px;"
                        "   font-size: 9pt; }"
                        " QToolButton:hover { background: %3; border-color: %4; }"
                        " QToolButton:checked { background: %3; border-color: #3da5f4; }"
                        " QToolButton:disabled { color: #6c7680; }"
                        " QTreeWidget { background: %3; color: %2; border: 1px solid %4; font-size: 10pt; }"
                        " QTreeWidget::item { padding: 3px 0; }"
                        " QTreeWidget::item:selected { background: #2b5d86; color: white; }"
                        " QMenu { background: %3; color: %2; border: 1px solid %4; }"
                        " QMenu::item:selected { background: #2b5d86; }")
                    .arg(bg, fg, panel, edge, skin.FontColor1.name()));

  if (app_ != nullptr) {
    // One tick now fills the clock and user labels at once, instead of a second later.
    TimStateTimer();
    RebuildTree();
    // The first top-level node is the root of the lowest-numbered used group, or the unassigned
    // root when no group is used.
    if (tvDev->topLevelItemCount() > 0) tvDev->setCurrentItem(tvDev->topLevelItem(0));
  }
  ActState();
  ApplyRights();
  // Rights are applied after ActState; then the 100 ms timer starts waiting for the window's
  // registration.
  TimDelayActive->start();
}

void TFMain::ApplyRights() {
  // Without an app, the rights of user group 2 apply.
  const vz::TConsoleRights r = vz::RightsOfGroup(app_ != nullptr ? app_->UserGroup : 2);
  BtnSysLog->setEnabled(r.SysLog);
  BtnSysSetup->setEnabled(r.SysSetup);
  BtnDevSearch->setEnabled(r.DevSearch);
  BtnGroupManage->setEnabled(r.GroupManage);
  BtnDevManage->setEnabled(r.DevManage);
  BtnDevRecCfg->setEnabled(r.DevRecCfg);
  BtnModifyPsd->setEnabled(r.ModifyPsd);
  BtnUserManage->setEnabled(r.UserManage);
}

void TFMain::RebuildTree() {
  if (devLst_ == nullptr) return;
  const std::vector<uint32_t> lost = DevTree::BuildTree(tvDev, *devLst_, treeImages_);
  // expandAll opens every root, beyond the selection's parent and the unassigned root that
  // BuildTree opens.
  tvDev->expandAll();
  for (const uint32_t id : lost) {
    // Ids that lost their group or pane are taken off their panes; before SetApp there is no
    // engine, and nothing is removed.
    if (engine_) engine_->RemoveFromPane(id);
  }
}

void TFMain::LangFormLanguageChange() {
  if (app_ == nullptr) return;
  ApplyCurrentLanguage(*app_);
  const QString title = QString::fromStdString(app_->Title);
  setWindowTitle(title);
  LblTitle->setText(title);
  // Group names follow the language (names stored in GroupLst.ini are replaced).
  vz::SetField(devLst_->Groups[0].Name, LangMessage("GroupNoUsed", "GroupNoUsed").toStdString());
  const std::string groupName = LangMessage("GroupName", "Group%d").toStdString();
  for (int i = 1; i <= vz::kMaxGroup; ++i) {
    vz::SetField(devLst_->Groups[i].Name, SubstituteText(groupName, {std::to_string(i)}));
  }
  devLst_->SaveGroups();
  // The tree is rebuilt so the roots show the new names.
  RebuildTree();
}

void TFMain::closeEvent(QCloseEvent* event) {
  if (!OnCloseRequest) {
    QMainWindow::closeEvent(event);
    return;
  }
  // With a handler set, the close event is refused here and the handler decides what happens next.
  event->ignore();
  OnCloseRequest();
}

// Once a second: clock and user labels, the reboot check, supervision, cycle.
void TFMain::TimStateTimer() {
  const QDateTime now = QDateTime::currentDateTime();
  LblDate->setText(now.toString("yyyy-MM-dd"));
  LblTime->setText(now.toString("hh:mm:ss"));
  // Without an app, only the clock is kept up to date.
  if (app_ == nullptr) return;
  lblUser->setText(QString::fromStdString(app_->LogTexts.LocalUser + ":" + app_->UserName));
  // Once a scheduled reboot is under way, the rest of the tick is skipped.
  if (app_->PollScheduledReboot() == TApp::TRebootState::Rebooting) {
    if (OnRebooting) OnRebooting();
    return;
  }
  // No reboot is started while the application is closing.
  if (!app_->Closing && app_->RebootCheck(app_->Settings.Reboot.Pack())) app_->StartScheduledReboot();
  // The alarm configuration is read again every second, so changed settings take effect without a
  // restart.
  engine_->Alarms()->SetConfig(ConsoleAlarmConfig(*app_));
  engine_->StatusTick(app_->Closing);
  ActState();  // the SDK reconnects on its own: the buttons follow within a second
  // The interval comes from the label's text, which the interval buttons change.
  const int interval = vz::ParseCycleInterval(lblInterval->text().toStdString());
  const int64_t now_ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
  if (cycle_.Tick(BtnCycle->isChecked(), interval, now_ms)) BtnPreScreenClick(true);  // a clock change never cycles
}

// Once, as soon as the main window is registered: full screen and the automatic connect.
void TFMain::TimDelayActiveTimer() {
  if (app_ == nullptr) {
    TimDelayActive->stop();
    return;
  }
  // The timer keeps firing every 100 ms until MainFormCreated becomes true.
  if (!app_->MainFormCreated) return;
  TimDelayActive->stop();
  // The status timer is stopped while full screen and the automatic connect run, and restarted
  // after them.
  TimState->stop();
  if (app_->Settings.IsFullScreen != 0) mFullScreenOpenClick(true);
  if (app_->Settings.IsRunAutoPlay != 0) {
    for (int g = 1; g <= vz::kMaxGroup; ++g) {
      if (!devLst_->Groups[g].Used) continue;
      for (int i = 0; i < devLst_->Count(); ++i) {
        TDevRecord* r = devLst_->Get(i);
        // Groups are taken in number order and records in list order. A record is connected only
        // if it sits in that used group, has a non-zero PlayIndex, and its pane is not taken.
        if (r != nullptr && r->PlayGroup == g && r->PlayIndex != 0 && !devLst_->PaneTaken(*r)) ConnectRecord(r->Id);
      }
    }
  }
  TimState->start();
  // After the activation, so the console is up behind the player window.
  if (!RecordFile.isEmpty()) QTimer::singleShot(0, this, &TFMain::PlayRecordFile);
}

void TFMain::mFullScreenOpenClick(bool open) {
  fullScreen_ = open;
  // Full screen hides the title bar, the layout bar and the right panel, leaving only the screens.
  for (QWidget* w : {PnlTB, PnlDevCmd, PnlAll}) w->setVisible(!open);
  mFullScreenOpen->setVisible(!open);
  mFullScreenClose->setVisible(open);
  // The setting is saved only when it changes, so asking again for the same mode writes nothing.
  if (app_ != nullptr && app_->Settings.IsFullScreen != (open ? 1 : 0)) {
    app_->Settings.IsFullScreen = open ? 1 : 0;
    app_->SaveSettings();
  }
}
