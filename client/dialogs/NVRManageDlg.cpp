/*
 * Finds appliances, logs in to one and shows its pictures, while forwarding mouse input to it. The
 * search socket's notifier feeds MyUDPRecvData, which lists each address once and keeps its port
 * in Qt::UserRole. Connect asks for an account, through OnAskLogin or a TFLoginDlg, and StartLogin
 * runs the login on the global thread pool. The result is posted back to the GUI thread, where the
 * attempt_ counter and a QPointer drop stale or orphaned results. An accepted link delivers
 * pictures through the shared latest-only slot and a single queued ShowLatestPicture. Mouse events
 * on Img are forwarded through eventFilter, and full view hides the side panel and the window
 * frame.
 */
#include "NVRManageDlg.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSocketNotifier>
#include <QThreadPool>
#include <QToolButton>
#include <QVBoxLayout>

#include "LangForm.h"
#include "LoginDlg.h"

namespace {

// Decodes one picture on the calling thread; null when it is no JPEG, or
// larger than the viewer shows.
QImage DecodePicture(const std::vector<uint8_t>& bytes) {
  // fromRawData does not copy, which is enough because the bytes outlive the buffer and the reader
  // within this call.
  QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()),
                                            static_cast<qsizetype>(bytes.size()));
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, "JPEG");
  // QImageReader::size() reads only the header, so an oversized or undecodable picture is refused
  // before any pixels are decoded.
  const QSize size = reader.size();
  if (!size.isValid() || size.width() > TFNVRManageDlg::kMaxPictureSide ||
      size.height() > TFNVRManageDlg::kMaxPictureSide)
    return {};
  return reader.read();
}

vz::TApplianceMouse ButtonEvent(Qt::MouseButton button, bool down) {
  if (button == Qt::RightButton) return down ? vz::TApplianceMouse::RightDown : vz::TApplianceMouse::RightUp;
  return down ? vz::TApplianceMouse::LeftDown : vz::TApplianceMouse::LeftUp;  // left and middle
}

}  // namespace

TFNVRManageDlg::TFNVRManageDlg(QWidget* parent, TLangMgr* langMgr) : QDialog(parent) {
  setWindowTitle(QStringLiteral("NVR/Matrix Manage"));
  setSizeGripEnabled(true);
  resize(1000, 680);

  PnlLeft = new QWidget(this);
  PnlLeft->setObjectName(QStringLiteral("PnlLeft"));
  PnlLeft->setFixedWidth(200);
  LstNVR = new QListWidget(PnlLeft);
  LstNVR->setObjectName(QStringLiteral("LstNVR"));
  BtnSearch = new QPushButton(QStringLiteral("Search"), PnlLeft);
  BtnSearch->setObjectName(QStringLiteral("BtnSearch"));
  BtnConn = new QPushButton(QStringLiteral("Connect"), PnlLeft);
  BtnConn->setObjectName(QStringLiteral("BtnConn"));
  // Connect stays disabled until LstNVRClick sees a selected item.
  BtnConn->setEnabled(false);
  lblState = new QLabel(PnlLeft);
  lblState->setObjectName(QStringLiteral("lblState"));
  lblState->setWordWrap(true);
  ImgMax = new QToolButton(PnlLeft);
  ImgMax->setObjectName(QStringLiteral("ImgMax"));
  ImgMax->setText(QStringLiteral("Full view"));
  ImgMax->setToolButtonStyle(Qt::ToolButtonTextOnly);
  auto* left = new QVBoxLayout(PnlLeft);
  left->setContentsMargins(0, 0, 0, 0);
  left->addWidget(LstNVR, 1);
  left->addWidget(BtnSearch);
  left->addWidget(BtnConn);
  left->addWidget(ImgMax);
  left->addWidget(lblState);

  sb = new QScrollArea(this);
  sb->setObjectName(QStringLiteral("sb"));
  sb->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  sb->setBackgroundRole(QPalette::Dark);
  // Img has no parent here because setWidget reparents it into the scroll area. Its 352×288 size
  // holds only until the first picture resizes it.
  Img = new QLabel;
  Img->setObjectName(QStringLiteral("Img"));
  Img->setFixedSize(352, 288);
  Img->setMouseTracking(true);
  // Mouse tracking makes moves arrive without a button held, so the filter can forward plain
  // moves.
  Img->installEventFilter(this);
  sb->setWidget(Img);
  // As a child of the viewport, Restore floats over the picture's top-left corner and stays hidden
  // until full view.
  ImgMin = new QToolButton(sb->viewport());
  ImgMin->setObjectName(QStringLiteral("ImgMin"));
  ImgMin->setText(QStringLiteral("Restore"));
  ImgMin->move(0, 0);
  ImgMin->hide();

  auto* root = new QHBoxLayout(this);
  root->setContentsMargins(8, 8, 8, 8);
  root->addWidget(PnlLeft);
  root->addWidget(sb, 1);

  connect(BtnSearch, &QPushButton::clicked, this, &TFNVRManageDlg::BtnSearchClick);
  connect(BtnConn, &QPushButton::clicked, this, &TFNVRManageDlg::BtnConnClick);
  connect(LstNVR, &QListWidget::itemSelectionChanged, this, &TFNVRManageDlg::LstNVRClick);
  connect(LstNVR, &QListWidget::itemDoubleClicked, this, &TFNVRManageDlg::BtnConnClick);
  connect(ImgMax, &QToolButton::clicked, this, &TFNVRManageDlg::ImgMaxClick);
  connect(ImgMin, &QToolButton::clicked, this, &TFNVRManageDlg::ImgMinClick);

  LangForm = new TLangForm(this, langMgr);
  LangForm->setObjectName(QStringLiteral("LangForm"));
  const QString caption = LangForm->ReadFormValue(QStringLiteral("Caption"), QString());
  if (!caption.isEmpty()) setWindowTitle(caption);
}

// The link's threads post into this object: they end before it does.
TFNVRManageDlg::~TFNVRManageDlg() { CloseLink(); }

void TFNVRManageDlg::ShowMsg(const QString& key) {
  const QString text = LangForm->GetMsg(key);
  vz::ShowDlgMessage(OnShowMessage, this, text.isEmpty() ? key : text);
}

void TFNVRManageDlg::BtnSearchClick() {
  // Deleting the old notifier first stops it from calling MyUDPRecvData while the socket is
  // reopened.
  delete udpNotifier_;
  udpNotifier_ = nullptr;
  std::string error;
  if (!MyUDP.Open(&error)) {
    lblState->setText(QStringLiteral("Search failed: ") + QString::fromStdString(error));
    return;
  }
  lblState->clear();
  udpNotifier_ = new QSocketNotifier(MyUDP.Fd(), QSocketNotifier::Read, this);
  connect(udpNotifier_, &QSocketNotifier::activated, this, &TFNVRManageDlg::MyUDPRecvData);
}

void TFNVRManageDlg::MyUDPRecvData() {
  for (const vz::TApplianceReply& reply : MyUDP.Read()) {
    const QString address = QString::fromStdString(reply.Address);
    // Duplicates are matched on the exact address text, so a later reply from the same address
    // keeps the port of the first reply.
    if (!LstNVR->findItems(address, Qt::MatchExactly).isEmpty()) continue;
    auto* item = new QListWidgetItem(address, LstNVR);
    item->setData(Qt::UserRole, static_cast<int>(reply.Port));
  }
}

void TFNVRManageDlg::LstNVRClick() { BtnConn->setEnabled(LstNVR->currentItem() != nullptr && !connecting_); }

void TFNVRManageDlg::BtnConnClick() {
  const QListWidgetItem* item = LstNVR->currentItem();
  // A second click during a login, such as a double-click, is ignored.
  if (item == nullptr || connecting_) return;
  const QString address = item->text();
  const auto port = static_cast<uint16_t>(item->data(Qt::UserRole).toInt());
  // Closing here also advances attempt_, so a login still running for the previous choice is
  // ignored when it returns.
  CloseLink();
  Img->clear();
  QPointer<TFNVRManageDlg> self(this);
  // done may run after the dialog is gone or after the account prompt was cancelled, so it checks
  // self and non-empty fields before logging in.
  auto done = [self, address, port](const QString& user, const QString& password) {
    if (self && !user.isEmpty() && !password.isEmpty()) self->StartLogin(address, port, user, password);
  };
  if (OnAskLogin) {
    OnAskLogin(done);
    return;
  }
  // The login dialog is a window-modal child opened with open() and deletes itself when closed;
  // only its accepted signal passes the account on.
  auto* login = new TFLoginDlg(this);
  login->setAttribute(Qt::WA_DeleteOnClose);
  // Any non-empty account is tried: the appliance decides.
  login->OnCheckUserEvent = [](const QString& u, const QString& p, int32_t&, int32_t&) {
    return !u.isEmpty() && !p.isEmpty();
  };
  connect(login, &QDialog::accepted, this, [login, done] { done(login->UserName(), login->Password()); });
  login->open();
}

void TFNVRManageDlg::StartLogin(const QString& address, uint16_t port, const QString& user,
                                const QString& password) {
  CloseLink();
  // Example: if attempt_ is 3 here and the user connects again, CloseLink raises it to 4, and
  // LoginDone(3, ...) returns at once.
  const uint64_t attempt = attempt_;
  connecting_ = true;
  BtnConn->setEnabled(false);
  lblState->setText(QStringLiteral("Connecting to %1 ...").arg(address));
  auto link = std::make_shared<vz::TApplianceLink>();
  QPointer<TFNVRManageDlg> self(this);
  QThreadPool::globalInstance()->start([self, link, attempt, a = address.toStdString(), port,
                                        u = user.toStdString(), p = password.toStdString()] {
    const auto result = link->Login(a, port, u, p);
    // The result is posted to the application object so that it runs on the GUI thread even if
    // this dialog was destroyed in the meantime.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self, link, attempt, result] {
          if (self) self->LoginDone(attempt, result, link);
        },
        Qt::QueuedConnection);
  });
}

void TFNVRManageDlg::LoginDone(uint64_t attempt, vz::TApplianceLink::TLoginResult result,
                               std::shared_ptr<vz::TApplianceLink> link) {
  if (attempt != attempt_) return;  // superseded: the link goes with the last reference
  connecting_ = false;
  // With connecting_ now false, this re-enables Connect if an item is still selected.
  LstNVRClick();
  using R = vz::TApplianceLink::TLoginResult;
  switch (result) {
    case R::Accepted:
      break;
    case R::Refused:
    case R::BadName:
      lblState->clear();
      ShowMsg(QStringLiteral("Msg_UserPsdError"));
      return;
    case R::BadReply:
      lblState->setText(QStringLiteral("The appliance gave no valid login reply."));
      return;
    case R::NoConnection:
      lblState->setText(QStringLiteral("The appliance cannot be reached."));
      return;
  }
  // Both callbacks run on the link's receive thread; Stop() in CloseLink
  // joins it before this dialog goes.
  std::shared_ptr<TPictureSlot> slot = slot_;
  link->OnPicture = [this, slot](std::vector<uint8_t> bytes) {
    QImage image = DecodePicture(bytes);
    if (image.isNull()) {
      ++slot->dropped;  // pictures that fail to decode are ignored
      return;
    }
    {
      std::lock_guard<std::mutex> lock(slot->lock);
      slot->latest = std::move(image);
    }
    // Only the first picture since the last show posts a show. Example: if three pictures arrive
    // before the GUI thread runs, there is one ShowLatestPicture, and it shows the third.
    if (!slot->pending.exchange(true))
      QMetaObject::invokeMethod(this, &TFNVRManageDlg::ShowLatestPicture, Qt::QueuedConnection);
  };
  // The attempt is carried along so that a closure notice arriving after a newer connect is
  // ignored.
  link->OnClosed = [this, attempt](vz::TApplianceLink::TCloseReason reason) {
    QMetaObject::invokeMethod(
        this, [this, attempt, reason] { LinkClosed(attempt, reason); }, Qt::QueuedConnection);
  };
  link_ = std::move(link);
  lblState->clear();
  // The callbacks are set and link_ is stored before Start, so the first picture already finds
  // them.
  link_->Start();
}

void TFNVRManageDlg::ShowLatestPicture() {
  QImage image;
  {
    std::lock_guard<std::mutex> lock(slot_->lock);
    // The picture is taken and the slot emptied under the lock, so the receive thread never sees a
    // half-moved image.
    image = std::move(slot_->latest);
    slot_->latest = QImage();
  }
  slot_->pending = false;
  // A picture posted before the link was closed is not shown.
  if (image.isNull() || link_ == nullptr) return;
  // Sizing the label to the picture keeps mouse positions in picture coordinates, and a larger
  // picture scrolls.
  if (Img->size() != image.size()) Img->setFixedSize(image.size());
  Img->setPixmap(QPixmap::fromImage(image));
  ++picturesShown_;
}

void TFNVRManageDlg::LinkClosed(uint64_t attempt, vz::TApplianceLink::TCloseReason reason) {
  if (attempt != attempt_) return;
  using C = vz::TApplianceLink::TCloseReason;
  linkState_ = reason == C::Oversize    ? QStringLiteral("The appliance sent a picture that is too large.")
               : reason == C::BadMarker ? QStringLiteral("The appliance sent data out of step.")
                                        : QStringLiteral("The appliance closed the connection.");
  lblState->setText(linkState_);
  // CloseLink advances attempt_, so any further notice from this link is dropped.
  CloseLink();
}

void TFNVRManageDlg::CloseLink() {
  ++attempt_;  // results and notices of the old link are dropped
  connecting_ = false;
  if (link_ != nullptr) {
    link_->Stop();
    link_.reset();
  }
}

bool TFNVRManageDlg::eventFilter(QObject* watched, QEvent* event) {
  // Events pass through unchanged unless they are on the picture while a link is open.
  if (watched != Img || link_ == nullptr) return QDialog::eventFilter(watched, event);
  const auto type = event->type();
  if (type != QEvent::MouseMove && type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease)
    return QDialog::eventFilter(watched, event);
  auto* me = static_cast<QMouseEvent*>(event);
  const QPoint at = me->position().toPoint();  // picture coordinates: the label is the picture's size
  if (type == QEvent::MouseMove)
    link_->SendMouse(vz::TApplianceMouse::Move, at.x(), at.y());
  else
    link_->SendMouse(ButtonEvent(me->button(), type == QEvent::MouseButtonPress), at.x(), at.y());
  // Forwarded mouse events are consumed and do not reach the label.
  return true;
}

void TFNVRManageDlg::ImgMaxClick() {
  if (maximised_) return;
  maximised_ = true;
  PnlLeft->hide();
  // Changing the window flags hides a visible window, so the window is shown again only if it was
  // visible before.
  const bool wasVisible = isVisible();
  setWindowFlag(Qt::FramelessWindowHint, true);
  if (wasVisible) show();
  ImgMin->show();
  // raise() keeps Restore above the picture label in the viewport.
  ImgMin->raise();
}

void TFNVRManageDlg::ImgMinClick() {
  if (!maximised_) return;
  maximised_ = false;
  ImgMin->hide();
  PnlLeft->show();
  const bool wasVisible = isVisible();
  setWindowFlag(Qt::FramelessWindowHint, false);
  if (wasVisible) show();
}

void TFNVRManageDlg::keyPressEvent(QKeyEvent* event) {
  // In full view, Escape restores the normal layout; otherwise QDialog handles Escape as usual.
  if (event->key() == Qt::Key_Escape && maximised_) {
    ImgMinClick();
    return;
  }
  QDialog::keyPressEvent(event);
}
