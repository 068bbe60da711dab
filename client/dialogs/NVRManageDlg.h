#pragma once
// TFNVRManageDlg: finds recorder and video-wall appliances on the LAN, logs
// in to one and shows and remote-controls its screen.
//
// The search binds an ephemeral UDP port (the system picks a free one) and
// sends the request to port 1888 of group 239.255.255.249; well-formed
// replies add their address once. Connecting asks for an account, then
// logs in on the global thread pool (ApplianceLink: 3000 ms connect and
// reply); only an exact accepted reply starts the picture stream. Pictures
// are decoded on the link's receive thread (size-capped, dimensions
// capped) and only the latest waits for the GUI thread; mouse events on
// the picture go to the link's sender thread, moves coalesced.
//
// GUI thread only, apart from the picture slot (guarded by slotLock_). A
// login result for an attempt that is no longer current (another connect,
// the dialog closed) is dropped.
#include <QDialog>
#include <QImage>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include "ApplianceLink.h"
#include "ApplianceSearch.h"
#include "DlgMessage.h"

class QLabel;
class QListWidget;
class QPushButton;
class QScrollArea;
class QToolButton;
class QSocketNotifier;
class QWidget;
class TLangForm;
class TLangMgr;

class TFNVRManageDlg : public QDialog {
  Q_OBJECT

 public:
  // The largest picture shown, in pixels each way.
  static constexpr int kMaxPictureSide = 8192;

  explicit TFNVRManageDlg(QWidget* parent = nullptr, TLangMgr* langMgr = nullptr);
  ~TFNVRManageDlg() override;

  // Asks for the account; calls `done` with name and password when given.
  // Defaults to the login dialog; tests answer at once.
  std::function<void(std::function<void(const QString& user, const QString& password)> done)> OnAskLogin;
  vz::TShowMessage OnShowMessage;

  QWidget* PnlLeft;
  QListWidget* LstNVR;
  QPushButton* BtnSearch;
  QPushButton* BtnConn;
  QScrollArea* sb;
  QLabel* Img;
  QToolButton* ImgMax;
  QToolButton* ImgMin;
  vz::TApplianceSearch MyUDP;
  QLabel* lblState;
  TLangForm* LangForm;

  void BtnSearchClick();
  void MyUDPRecvData();
  void LstNVRClick();
  void BtnConnClick();
  void ImgMaxClick();
  void ImgMinClick();

  // For tests and the status line: connected and streaming.
  bool Connected() const { return link_ != nullptr && link_->Running(); }
  bool Connecting() const { return connecting_; }
  int PicturesShown() const { return picturesShown_; }
  // The port the search socket is bound to; 0 before a search.
  uint16_t SearchPort() const { return MyUDP.Port(); }
  // The last connection's end, as text ("" while none).
  QString LinkState() const { return linkState_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void StartLogin(const QString& address, uint16_t port, const QString& user, const QString& password);
  void LoginDone(uint64_t attempt, vz::TApplianceLink::TLoginResult result,
                 std::shared_ptr<vz::TApplianceLink> link);
  void CloseLink();
  void ShowLatestPicture();
  void LinkClosed(uint64_t attempt, vz::TApplianceLink::TCloseReason reason);
  void ShowMsg(const QString& key);

  QSocketNotifier* udpNotifier_ = nullptr;    // GUI thread
  std::shared_ptr<vz::TApplianceLink> link_;  // GUI thread
  uint64_t attempt_ = 0;                       // GUI thread: the current connect attempt
  bool connecting_ = false;
  bool maximised_ = false;
  int picturesShown_ = 0;
  QString linkState_;

  // The picture slot, shared with the link's receive thread; it outlives
  // the link (the destructor stops the link first).
  struct TPictureSlot {
    std::mutex lock;
    QImage latest;                      // guarded by lock
    std::atomic<bool> pending{false};   // a show is posted and not yet run
    std::atomic<uint64_t> dropped{0};   // pictures that failed to decode
  };
  std::shared_ptr<TPictureSlot> slot_ = std::make_shared<TPictureSlot>();
};
