// The appliance viewer against the appliance double: the search inside the
// test's own network namespaces, login, pictures and mouse events.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>
#include <cstdlib>

#include "AppSim.h"
#include "WaitEvents.h"
#include "DialogsTestLang.h"
#include "NVRManageDlg.h"
#include "SearchNetns.h"

namespace {

using vztest::WaitEvents;

// Returns nullptr with the reason in error when the double cannot start, so callers test the
// pointer.
std::unique_ptr<vzsim::AppSim> StartSim(vzsim::AppSimOptions o, std::string* error) {
  auto sim = std::make_unique<vzsim::AppSim>(std::move(o));
  return sim->Start(error) ? std::move(sim) : nullptr;
}

// Two replies from one appliance give one entry; a short reply from
// another gives none; the viewer's port is not the appliances' port.
TEST(NVRManageDlg, SearchListsEachApplianceOnce) {
  // Creating the namespaces needs privileges; when that fails the test is skipped rather than
  // failed.
  searchtest::SearchNetns ns;
  std::string why;
  if (!ns.Create(1, &why)) GTEST_SKIP() << why;
  // The PC's multicast goes out on the one link to the appliances.
  ASSERT_EQ(std::system("ip route add 224.0.0.0/4 dev vzp1 >/dev/null 2>&1"), 0);
  std::unique_ptr<vzsim::AppSim> good, brief;
  std::string error;
  // Both doubles start inside the devices' namespace at device address 1. The good one answers
  // each search twice, to check that the dialog drops the duplicate. The brief one sends a short
  // reply naming another address, which must not appear in the list.
  ns.InDevices([&] {
    vzsim::AppSimOptions o;
    o.bindAddress = searchtest::SearchNetns::DevIP(1);
    o.replyCopies = 2;
    good = StartSim(o, &error);
    o.replyCopies = 1;
    o.shortSearchReply = true;
    o.advertised = "10.77.1.9";
    brief = StartSim(o, &error);
  });
  ASSERT_TRUE(good && brief) << error;

  dlgtest::Languages langs;
  TFNVRManageDlg dlg(nullptr, &langs.Mgr());
  dlg.BtnSearchClick();
  EXPECT_NE(dlg.SearchPort(), 0);
  EXPECT_NE(dlg.SearchPort(), 1888);
  // The wait ends once the list has an entry and both doubles have seen a request; the direct
  // MyUDPRecvData call then handles any reply still queued, so the count of one holds with every
  // reply in.
  ASSERT_TRUE(WaitEvents([&] { return dlg.LstNVR->count() > 0 && good->SearchRequests() > 0 && brief->SearchRequests() > 0; }));
  dlg.MyUDPRecvData();  // whatever else has arrived
  ASSERT_EQ(dlg.LstNVR->count(), 1);
  EXPECT_EQ(dlg.LstNVR->item(0)->text(), QString::fromStdString(searchtest::SearchNetns::DevIP(1)));
  // The entry's UserRole holds the TCP port taken from the reply, and connecting uses that port.
  EXPECT_EQ(dlg.LstNVR->item(0)->data(Qt::UserRole).toInt(), good->TcpPort());
  // Connect stays disabled until a row is selected.
  EXPECT_FALSE(dlg.BtnConn->isEnabled());
  dlg.LstNVR->setCurrentRow(0);
  EXPECT_TRUE(dlg.BtnConn->isEnabled());

  // A second search replaces the socket and still lists the appliance once.
  dlg.BtnSearchClick();
  // The wait needs good's count to reach two, so the request answered is the one from the new
  // socket.
  ASSERT_TRUE(WaitEvents([&] { return good->SearchRequests() >= 2; }));
  dlg.MyUDPRecvData();
  EXPECT_EQ(dlg.LstNVR->count(), 1);
}

// Each Open starts a new double with UDP off and a new dialog, replacing the previous ones, so a
// loop over cases may call it again. Messages the dialog would show in a box are collected in
// messages_.
class NVRViewer : public testing::Test {
 protected:
  // A dialog whose list holds the double on loopback, selected, and whose
  // login question answers with `user` / `password`.
  void Open(vzsim::AppSimOptions o, const char* user = "admin", const char* password = "admin") {
    o.udp = false;
    std::string error;
    sim_ = StartSim(o, &error);
    ASSERT_TRUE(sim_) << error;
    dlg_ = std::make_unique<TFNVRManageDlg>(nullptr, &langs_.Mgr());
    auto* item = new QListWidgetItem(QStringLiteral("127.0.0.1"), dlg_->LstNVR);
    item->setData(Qt::UserRole, static_cast<int>(sim_->TcpPort()));
    dlg_->LstNVR->setCurrentItem(item);
    dlg_->OnAskLogin = [user, password](auto done) { done(QString::fromUtf8(user), QString::fromUtf8(password)); };
    dlg_->OnShowMessage = [this](const QString& text) { messages_ << text; };
  }

  dlgtest::Languages langs_;
  std::unique_ptr<vzsim::AppSim> sim_;
  std::unique_ptr<TFNVRManageDlg> dlg_;
  QStringList messages_;
};

// Right after the click the dialog reports Connecting with the button disabled, so the login ends
// later and the wait serves the event loop until it does. A refused password shows one message, a
// short reply shows none, and neither leaves a picture or a counted login.
TEST_F(NVRViewer, RefusedOrShortLoginShowsNoPicture) {
  const struct {
    const char* what;
    bool shortReply;
    const char* password;
    const char* message;
  } cases[] = {{"refused", false, "wrong", "Wrong user name or password."}, {"short reply", true, "admin", nullptr}};
  for (const auto& c : cases) {
    vzsim::AppSimOptions o;
    o.shortLoginReply = c.shortReply;
    messages_.clear();
    Open(o, "admin", c.password);
    dlg_->BtnConnClick();
    EXPECT_TRUE(dlg_->Connecting()) << c.what;
    EXPECT_FALSE(dlg_->BtnConn->isEnabled());
    ASSERT_TRUE(WaitEvents([&] { return !dlg_->Connecting(); })) << c.what;
    EXPECT_FALSE(dlg_->Connected()) << c.what;
    EXPECT_TRUE(dlg_->BtnConn->isEnabled());
    EXPECT_EQ(messages_, c.message ? QStringList{QString::fromUtf8(c.message)} : QStringList{}) << c.what;
    EXPECT_EQ(sim_->Logins(), 0);
    EXPECT_EQ(dlg_->PicturesShown(), 0);
  }
}

// The dialog must be shown for mouse events to reach Img, which with the double's default options
// is expected at 352 by 288.
TEST_F(NVRViewer, PicturesAreShownAndMouseEventsReachTheAppliance) {
  Open({});
  dlg_->show();
  dlg_->BtnConnClick();
  ASSERT_TRUE(WaitEvents([&] { return dlg_->PicturesShown() >= 2; }));
  EXPECT_TRUE(dlg_->Connected());
  EXPECT_EQ(dlg_->Img->size(), QSize(352, 288));

  QMouseEvent move(QEvent::MouseMove, QPointF(30, 40), QPointF(30, 40), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(dlg_->Img, &move);
  QMouseEvent down(QEvent::MouseButtonPress, QPointF(31, 41), QPointF(31, 41), Qt::RightButton, Qt::RightButton,
                   Qt::NoModifier);
  QApplication::sendEvent(dlg_->Img, &down);
  QMouseEvent up(QEvent::MouseButtonRelease, QPointF(31, 41), QPointF(31, 41), Qt::MiddleButton, Qt::NoButton,
                 Qt::NoModifier);
  QApplication::sendEvent(dlg_->Img, &up);
  // Waits for the last journal entry to be code 6 at 31,41, the release; the move and the press
  // come before it, three entries in all.
  ASSERT_TRUE(sim_->WaitLastMouse(6, 31, 41, 10000));
  const auto j = sim_->Journal();
  ASSERT_EQ(j.size(), 3u);
  EXPECT_EQ(j[0].event, 4);
  EXPECT_EQ(j[0].x, 30);
  EXPECT_EQ(j[0].y, 40);
  // Code 7 is the right-button press, the same code RightDown gives in the link test.
  EXPECT_EQ(j[1].event, 7);

  // Connecting again ends the old link first; closing ends the new one.
  dlg_->BtnConnClick();
  // Clicking connect while connected must end the first link; four pictures in all show that the
  // new link delivers too, and resetting the dialog then ends it.
  ASSERT_TRUE(WaitEvents([&] { return dlg_->Connected() && dlg_->PicturesShown() >= 4; }));
  dlg_.reset();
}

TEST_F(NVRViewer, AnOversizePictureEndsTheConnection) {
  vzsim::AppSimOptions o;
  o.oversizePicture = true;
  Open(o);
  dlg_->BtnConnClick();
  // LinkState stays empty until the link ends; the oversize reason must appear there with no
  // picture shown.
  ASSERT_TRUE(WaitEvents([&] { return !dlg_->LinkState().isEmpty(); }));
  EXPECT_TRUE(dlg_->LinkState().contains("too large"));
  EXPECT_FALSE(dlg_->Connected());
  EXPECT_EQ(dlg_->PicturesShown(), 0);
}

// Maximising hides the list panel, shows the restore button and drops the window frame; Escape
// brings back the panel and the frame while the dialog stays open.
TEST_F(NVRViewer, MaximisedViewHidesTheListUntilEscape) {
  Open({});
  dlg_->show();
  dlg_->ImgMaxClick();
  EXPECT_FALSE(dlg_->PnlLeft->isVisible());
  EXPECT_TRUE(dlg_->ImgMin->isVisible());
  EXPECT_TRUE(dlg_->windowFlags() & Qt::FramelessWindowHint);
  QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(dlg_.get(), &esc);
  EXPECT_TRUE(dlg_->isVisible());
  EXPECT_TRUE(dlg_->PnlLeft->isVisible());
  EXPECT_FALSE(dlg_->windowFlags() & Qt::FramelessWindowHint);
}

}  // namespace
