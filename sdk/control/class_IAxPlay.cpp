// TIAxPlay: creation, the form's events, the players' callbacks and
// messages, the pane grid.
#include "class_IAxPlay.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMetaMethod>
#include <QResizeEvent>

#include "AppPaths.h"
#include "AxPlayLogic.h"
#include "LangForm.h"
#include "NetUtils.h"
#include "RegStore.h"
#include "SdkLang.h"
#include "SplitWindowEx.h"
#include "VzMessageEvent.h"
#include "class_FLoginDlg.h"

namespace vzsdk {

namespace {

// Builds the live-view control's widgets and forwards its pane grid's events as the control's
// signals, turns the players' callbacks on SDK threads into signals or posted messages, handles
// those messages on the GUI thread, and keeps the pane grid centred at the picture's aspect ratio
// with each pane's display target in step. The constructor reads stored settings and defers
// OnCreate through the event loop; the destructor frees both players before emitting OnDestroy.
// g_liveControls counts controls between constructor and destructor for LiveCount.
std::atomic<int> g_liveControls{0};

constexpr const char* kSdkKey = "Software\\vzSDK";

QString DefaultRecPath() { return QString::fromStdString(vz::AppFolder()); }

}  // namespace

int TIAxPlay::LiveCount() { return g_liveControls.load(); }

TIAxPlay::TIAxPlay(QWidget* parent) : QWidget(parent) {
  ++g_liveControls;
  setObjectName(QStringLiteral("IAxPlay"));
  setAttribute(Qt::WA_StyledBackground, true);
  setFocusPolicy(Qt::StrongFocus);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  PnlPlay = new QWidget(this);
  PnlPlay->setObjectName(QStringLiteral("PnlPlay"));
  PnlPlay->setAutoFillBackground(true);
  layout->addWidget(PnlPlay, 1);
  FormLayout = layout;
  sw = new TSplitWindowEx(PnlPlay);
  sw->setObjectName(QStringLiteral("sw"));
  sw->SetSplitNum(1);
  paneChannel_.fill(-1);
  PnlPlay->installEventFilter(this);

  // The grid's item is ignored; PaneSelected works out the channel from the grid's selection
  // itself.
  sw->OnSelected = [this](QObject*, TDspItem*, int index) { PaneSelected(index); };
  sw->OnResize = [this](QObject*) { SyncTargets(); };
  sw->OnClick = [this](QObject*) { emit OnClick(); };
  sw->OnDblClick = [this](QObject*) { emit OnDblClick(); };
  sw->OnPaint = [this](QObject*) { emit OnPaint(); };
  // A receiver may change the key through the short reference, so the value is written back into
  // the QChar the grid goes on to use.
  sw->OnKeyPress = [this](QObject*, QChar& key) {
    short k = static_cast<short>(key.unicode());
    emit OnKeyPress(k);
    key = QChar(static_cast<char16_t>(k));
  };

  LanguageForm = new TLangForm(this, &SdkLangMgr());
  LanguageForm->OnLanguageChange = [this](QObject*, const QString&) { LanguageChanged(); };

  // Stored settings are read once; a stored RecPath that is empty falls back to the program
  // folder.
  streamEffect_ = static_cast<int>(vz::RegReadInteger("", "StreamEffect", 0, kSdkKey));
  recPath_ = QString::fromStdString(vz::RegReadString("LocalRecCfg", "RecPath", DefaultRecPath().toStdString(), kSdkKey));
  if (recPath_.isEmpty()) recPath_ = DefaultRecPath();

  // The filter on the application object is what lets eventFilter see the messages the SDK posts
  // there, since they are not addressed to the control.
  if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
  // The host connects after creation; OnCreate reaches it from the event loop.
  QMetaObject::invokeMethod(this, &TIAxPlay::OnCreate, Qt::QueuedConnection);
}

// The application filter goes first, so no player message reaches HandleMessage while FreePlayer
// and AxFile_Close tear the players down; only then does the count drop and OnDestroy fire.
TIAxPlay::~TIAxPlay() {
  if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
  FreePlayer();
  AxFile_Close();
  --g_liveControls;
  emit OnDestroy();
}

// ---- callbacks (SDK threads)

void TIAxPlay::NetVideo(const uint8_t* buf, int32_t len, int32_t chl, int32_t iframe, int32_t stream, void* user) {
  // A negative length or null buffer drops the frame, and without a connected receiver nothing is
  // copied; iframe keeps only its low byte.
  auto* c = static_cast<TIAxPlay*>(user);
  if (len < 0 || buf == nullptr || !c->HasReceiver(&TIAxPlay::OnNet_VideoData)) return;
  emit c->OnNet_VideoData(QByteArray(reinterpret_cast<const char*>(buf), len), len, chl, iframe & 0xFF, stream);
}

void TIAxPlay::NetAudio(const uint8_t* buf, int32_t len, int32_t chl, int32_t iframe, int32_t stream, void* user) {
  auto* c = static_cast<TIAxPlay*>(user);
  if (len < 0 || buf == nullptr || !c->HasReceiver(&TIAxPlay::OnNet_AudioData)) return;
  emit c->OnNet_AudioData(QByteArray(reinterpret_cast<const char*>(buf), len), len, chl, iframe & 0xFF, stream);
}

// Posting instead of emitting makes OnNet_Alarm arrive on the GUI thread. Example: type 2 on
// channel 5 packs to WParam 0x0000000500000002.
void TIAxPlay::NetAlarm(int32_t type, int64_t time, int32_t chl, void* user) {
  // WParam: type in the low and channel in the high 32 bits; LParam: time.
  const uintptr_t wparam = (static_cast<uintptr_t>(static_cast<uint32_t>(chl)) << 32) | static_cast<uint32_t>(type);
  QCoreApplication::postEvent(static_cast<TIAxPlay*>(user),
                              new vz::TVzMessageEvent(kMsgAlarm, wparam, static_cast<intptr_t>(time)));
}

// Emitted directly on the drawing thread, because dc is valid only during this call.
void TIAxPlay::NetDraw(void* dc, int32_t chl, void* user) { emit static_cast<TIAxPlay*>(user)->OnNet_RenderAfter(dc, chl); }

void TIAxPlay::FileVideo(const uint8_t* buf, int32_t len, int32_t chl, int32_t iframe, int32_t stream, void* user) {
  auto* c = static_cast<TIAxPlay*>(user);
  if (len < 0 || buf == nullptr || !c->HasReceiver(&TIAxPlay::OnFile_VideoData)) return;
  emit c->OnFile_VideoData(QByteArray(reinterpret_cast<const char*>(buf), len), len, chl, iframe & 0xFF, stream);
}

void TIAxPlay::FileAudio(const uint8_t* buf, int32_t len, int32_t chl, int32_t iframe, int32_t stream, void* user) {
  auto* c = static_cast<TIAxPlay*>(user);
  if (len < 0 || buf == nullptr || !c->HasReceiver(&TIAxPlay::OnFile_AudioData)) return;
  emit c->OnFile_AudioData(QByteArray(reinterpret_cast<const char*>(buf), len), len, chl, iframe & 0xFF, stream);
}

void TIAxPlay::FileDraw(void* dc, int32_t chl, void* user) { emit static_cast<TIAxPlay*>(user)->OnFile_RenderAfter(dc, chl); }

// ---- messages and the form's events (GUI thread)

bool TIAxPlay::event(QEvent* e) {
  // Messages posted to the control itself are consumed here; everything else goes on to QWidget.
  if (e->type() == vz::TVzMessageEvent::Type()) {
    const auto* m = static_cast<const vz::TVzMessageEvent*>(e);
    HandleMessage(m->Msg(), m->WParam(), m->LParam());
    return true;
  }
  return QWidget::event(e);
}

bool TIAxPlay::eventFilter(QObject* watched, QEvent* e) {
  // Returning false leaves the message to other controls' filters and the application; this
  // control acts only when WParam is its own player handle.
  if (e->type() == vz::TVzMessageEvent::Type() && watched == QCoreApplication::instance()) {
    const auto* m = static_cast<const vz::TVzMessageEvent*>(e);
    // Only this control's player: another control's messages pass by.
    if (net_ != nullptr && m->WParam() == reinterpret_cast<uintptr_t>(net_)) HandleMessage(m->Msg(), m->WParam(), m->LParam());
    return false;
  }
  if (watched == PnlPlay && e->type() == QEvent::Resize) PlaceGrid();
  return QWidget::eventFilter(watched, e);
}

void TIAxPlay::HandleMessage(uint32_t msg, uintptr_t wparam, intptr_t lparam) {
  switch (msg) {
    // The size is updated only when vzNet_GetResolution succeeds; otherwise the last size (or the
    // 4:3 default) stays, and the grid is placed again either way.
    case kMsgPictureSize: {
      int32_t w = 0, h = 0;
      if (net_ != nullptr && vzNet_GetResolution(net_, &w, &h, nullptr, nullptr) != 0) {
        pictureWidth_ = w;
        pictureHeight_ = h;
      }
      PlaceGrid();
      break;
    }
    case kMsgConnecting:
      // Without a translated "Connecting" entry the English text is shown.
      sw->SetText(LanguageForm->GetMsg(QStringLiteral("Connecting")).isEmpty()
                      ? QStringLiteral("Connecting")
                      : LanguageForm->GetMsg(QStringLiteral("Connecting")));
      break;
    case kMsgConnected:
    case kMsgDisconnected:
      sw->SetText(QString());
      break;
    case kMsgAlarm: {
      // Undoes NetAlarm's packing: low 32 bits are the type, high 32 bits the channel, LParam the
      // time; Flag is always 0.
      const auto type = static_cast<int32_t>(static_cast<uint32_t>(wparam & 0xFFFFFFFFu));
      const auto chl = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(wparam) >> 32));
      emit OnNet_Alarm(type, static_cast<qlonglong>(lparam), chl, devIP_, 0);
      break;
    }
    case kMsgRenderAfter:
      emit OnNet_RenderAfter(reinterpret_cast<void*>(wparam), static_cast<int>(lparam));
      break;
    default:
      break;
  }
}

void TIAxPlay::paintEvent(QPaintEvent* e) {
  QWidget::paintEvent(e);
  emit OnPaint();
}

void TIAxPlay::keyPressEvent(QKeyEvent* e) {
  // Only the first character of the key's text is reported, so keys without text raise no
  // OnKeyPress, and a changed k is not passed back to Qt.
  if (!e->text().isEmpty()) {
    short k = static_cast<short>(e->text().at(0).unicode());
    emit OnKeyPress(k);
  }
  QWidget::keyPressEvent(e);
}

void TIAxPlay::mouseReleaseEvent(QMouseEvent* e) {
  QWidget::mouseReleaseEvent(e);
  emit OnClick();
}

void TIAxPlay::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  if (e->type() == QEvent::ActivationChange) {
    if (isActiveWindow()) {
      emit OnActivate();
    } else {
      emit OnDeactivate();
    }
  }
}

void TIAxPlay::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  PlaceGrid();
}

// ---- panes

QRect TIAxPlay::GridArea() const { return PnlPlay->rect(); }

// Fits the largest rectangle of the picture's aspect ratio into the area and centres it, using 4:3
// until a resolution is known. Example: area 800x500, picture 1920x1080 gives h = 800*1080/1920 =
// 450, so 800x450 at y offset 25; area 800x400 gives 450 > 400, so h = 400, w = 711, x offset 44.
// The 64-bit products keep w*ph from overflowing.
void TIAxPlay::PlaceGrid() {
  const QRect area = GridArea();
  if (area.width() <= 0 || area.height() <= 0) return;
  const int pw = pictureWidth_ > 0 && pictureHeight_ > 0 ? pictureWidth_ : 4;
  const int ph = pictureWidth_ > 0 && pictureHeight_ > 0 ? pictureHeight_ : 3;
  int w = area.width();
  int h = static_cast<int>(static_cast<int64_t>(w) * ph / pw);
  if (h > area.height()) {
    h = area.height();
    w = static_cast<int>(static_cast<int64_t>(h) * pw / ph);
  }
  sw->setGeometry(area.x() + (area.width() - w) / 2, area.y() + (area.height() - h) / 2, w, h);
  SyncTargets();
}

// Grid items are numbered from 1, targets from 0; pane 1's handle and rectangle also become the
// file player's target.
void TIAxPlay::SyncTargets() {
  sw->ComputeLayout();
  for (int i = 0; i < TSplitWindowEx::kItemCount; ++i) {
    const TDspItem* item = sw->Items(i + 1);
    if (item == nullptr) continue;
    vzDspInfo& t = paneTargets_[static_cast<std::size_t>(i)];
    t.DspHandle = static_cast<uint64_t>(item->VideoHandle);
    t.DspRect = vzRect{item->DisplayRect.Left, item->DisplayRect.Top, item->DisplayRect.Right, item->DisplayRect.Bottom};
    if (i == 0) {
      fileTarget_.DspHandle = t.DspHandle;
      fileTarget_.DspRect = t.DspRect;
    }
  }
}

// Positions outside 1..paneCount_ answer -1, as do panes without a channel.
int TIAxPlay::ChannelOfPane(int position) const {
  if (position < 1 || position > paneCount_) return -1;
  return paneChannel_[static_cast<std::size_t>(position - 1)];
}

// A selected pane without a channel reports its position minus one, so pane 3 reports channel 2.
int TIAxPlay::GetSelectChannel() const {
  const int chl = ChannelOfPane(sw->Selected());
  return chl >= 0 ? chl : sw->Selected() - 1;
}

void TIAxPlay::PaneSelected(int position) {
  (void)position;
  const int chl = GetSelectChannel();
  if (net_ != nullptr) {
    // The 64-bit audio mask is split into its low and high 32-bit halves for vzNet_AudioPlayMask.
    const uint64_t mask = ChannelAudioMask(chl);
    vzNet_AudioPlayMask(net_, static_cast<uint32_t>(mask & 0xFFFFFFFFu), static_cast<uint32_t>(mask >> 32));
  }
  emit OnChannelSelect(chl);
}

void TIAxPlay::RegisterPanes() {
  if (net_ == nullptr) return;
  SyncTargets();
  // Every pane up to paneCount_ has its target attached to its grid item, but only panes with a
  // channel are added to the player.
  for (int i = 0; i < paneCount_; ++i) {
    vzDspInfo& t = paneTargets_[static_cast<std::size_t>(i)];
    t.Channel = paneChannel_[static_cast<std::size_t>(i)];
    if (t.Channel >= 0) vzNet_AddDspInfo(net_, &t);
    if (TDspItem* item = sw->Items(i + 1)) item->SetData(&t);
  }
}

void TIAxPlay::UnregisterPanes() {
  // Walks all kItemCount items rather than paneCount_, so targets left from a larger earlier
  // layout are removed too.
  for (int i = 0; i < TSplitWindowEx::kItemCount; ++i) {
    if (net_ != nullptr) vzNet_DelDspInfo(net_, &paneTargets_[static_cast<std::size_t>(i)]);
    if (TDspItem* item = sw->Items(i + 1)) item->SetData(nullptr);
  }
}

void TIAxPlay::ClearPanes() {
  UnregisterPanes();
  paneChannel_.fill(-1);
  paneCount_ = 0;
  sw->RefreshItem(0);
  sw->update();
}

// ---- login

bool TIAxPlay::AskLogin() {
  TFLoginDlg dialog(this);
  dialog.SetUserName(userName_);
  // RunLogin stands in for the modal exec; either way a false answer leaves the stored name and
  // password untouched.
  const bool ok = RunLogin ? RunLogin(dialog) : dialog.exec() == QDialog::Accepted;
  if (!ok) return false;
  userName_ = dialog.UserName().trimmed();
  password_ = dialog.Password().trimmed();
  // Stream type 1 picks the main stream and 2 the sub-stream; any other choice picks the
  // sub-stream only when the server address is not a LAN address.
  switch (dialog.StreamType()) {
    case 1:
      subStream_ = false;
      break;
    case 2:
      subStream_ = true;
      break;
    default:
      subStream_ = !vz::IsLanIP(svrIP_.toStdString());
      break;
  }
  return true;
}

}  // namespace vzsdk
