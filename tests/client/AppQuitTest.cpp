// The quit confirmation of the main window, and exceptions that reach the
// event loop.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "AppQuit.h"
#include "ClientApplication.h"
#include "ClientTestSupport.h"
#include "LogWriter.h"
#include "Main_Self.h"
#include "TestEnv.h"
#include "class_App.h"

namespace {


TEST(AppQuit, CloseRequestAsksAndOnlyOkEndsTheProgram) {
  vztest::TempDir dir;
  ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
  TApp app(clienttest::TestPaths(dir, "quit"));
  TFMain window;
  window.OnCloseRequest = [&] { AskQuit(app, &window); };
  window.show();

  auto answer = [&](QMessageBox::StandardButton button) {
    auto* box = window.findChild<QMessageBox*>("MsgQuit");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->icon(), QMessageBox::Question);
    EXPECT_EQ(static_cast<QAbstractButton*>(box->defaultButton()), box->button(QMessageBox::Cancel));
    EXPECT_TRUE(box->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(box->text().isEmpty());
    box->button(button)->click();
  };

  EXPECT_FALSE(window.close());  // never closes by itself
  EXPECT_TRUE(window.isVisible());
  window.close();  // a second request while asking opens no second box
  EXPECT_EQ(window.findChildren<QMessageBox*>("MsgQuit").size(), 1);
  answer(QMessageBox::Cancel);
  EXPECT_FALSE(app.Closing);
  EXPECT_FALSE(app.StopCompanion);

  // OK must end the running event loop, as it ends the program. (An exit
  // with no loop running would instead make every later dialog return at
  // once.)
  window.close();
  QTimer::singleShot(0, &window, [&] { answer(QMessageBox::Ok); });
  QTimer hang;
  hang.setSingleShot(true);
  QObject::connect(&hang, &QTimer::timeout, [] { QApplication::exit(1); });
  hang.start(20000);
  EXPECT_EQ(QApplication::exec(), 0) << "OK did not end the event loop";
  EXPECT_TRUE(app.Closing);
  EXPECT_TRUE(app.StopCompanion);
}

}  // namespace

namespace {

TEST(ClientApplication, ExceptionsReachingTheEventLoopAreLoggedAndDiscarded) {
  EXPECT_TRUE(TClientApplication::DeliverGuarded([] { return true; }));
  EXPECT_FALSE(TClientApplication::DeliverGuarded([]() -> bool { throw std::runtime_error("handler failed"); }));
  EXPECT_FALSE(TClientApplication::DeliverGuarded([]() -> bool { throw 7; }));
  const std::string log = vztest::ReadFileBytes(vz::LogFilePath());
  EXPECT_NE(log.find("Exception discarded by the event loop: handler failed"), std::string::npos);
}

}  // namespace
