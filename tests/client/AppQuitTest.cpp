// The quit confirmation of the main window, and exceptions that reach the
// event loop.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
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

  window.close();
  answer(QMessageBox::Ok);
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
