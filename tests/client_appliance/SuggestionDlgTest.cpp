// The feedback dialog against the SMTP double on loopback.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <fstream>

#include "WaitEvents.h"
#include "DialogsTestLang.h"
#include "SmtpDouble.h"
#include "SuggestionDlg.h"
#include "TestEnv.h"

namespace {

// Same settings as the mail test: user "feedback", password "secret" (the double's default), the
// sender and the recipient, on the double's port.
vz::TMailSettings Settings(int port) {
  return {"smtp://127.0.0.1:" + std::to_string(port), "feedback", "secret", "feedback@vz.test", "support@vz.test"};
}

TEST(SuggestionDlg, SubmitShowsTheServersVerdict) {
  const struct {
    const char* what;
    bool refuse;
    const char* shown;
  } cases[] = {{"accepted", false, "Sent. Thank you!"}, {"refused", true, "Sending failed."}};
  for (const auto& c : cases) {
    // The double accepts the login; only the reply at the end of DATA depends on c.refuse.
    appltest::SmtpDouble smtp({c.refuse, "secret"});
    ASSERT_TRUE(smtp.Start());
    // A fresh double and directory per case keep the expected session count at one.
    vztest::TempDir dir;
    const std::string file = dir.str() + "/log.txt";
    std::ofstream(file) << "log lines\n";
    dlgtest::Languages langs;
    TFSuggestionDlg dlg(Settings(smtp.Port()), "vzSurveillance", nullptr, &langs.Mgr());
    QStringList messages;
    dlg.OnShowMessage = [&](const QString& t) { messages << t; };
    // The same file is offered twice; a count of 1 expects the dialog to drop the duplicate.
    dlg.OnAskFiles = [&](auto done) { done({QString::fromStdString(file), QString::fromStdString(file)}); };
    dlg.BtnAddClick();
    EXPECT_EQ(dlg.lstAttachment->count(), 1) << c.what;

    // With no contact, submitting only shows one message and starts no send.
    dlg.BtnSubmitClick();  // contact missing
    EXPECT_EQ(messages.size(), 1);
    EXPECT_FALSE(dlg.Sending());
    dlg.edtContact->setText("Li Si");
    dlg.memSuggestion->setPlainText("More cameras per page, please.");
    dlg.BtnSubmitClick();
    EXPECT_TRUE(dlg.Sending());
    EXPECT_FALSE(dlg.BtnSubmit->isEnabled());
    // Waits until the send finishes, then the verdict text and a re-enabled button are expected.
    ASSERT_TRUE(vztest::WaitEvents([&] { return !dlg.Sending(); })) << c.what;
    EXPECT_TRUE(dlg.lblMsg->text().startsWith(QString::fromUtf8(c.shown))) << c.what << ": "
                                                                            << dlg.lblMsg->text().toStdString();
    EXPECT_TRUE(dlg.BtnSubmit->isEnabled());
    ASSERT_EQ(smtp.Sessions().size(), 1u);
    // Only the file's base name is expected in the attachment header.
    EXPECT_NE(smtp.Sessions()[0].data.find("filename=\"log.txt\""), std::string::npos);
  }
}

TEST(SuggestionDlg, WithoutSettingsNothingCanBeSent) {
  dlgtest::Languages langs;
  // Empty settings: the submit button starts disabled, lblMsg explains why, and even a direct
  // BtnSubmitClick starts nothing.
  TFSuggestionDlg dlg(vz::TMailSettings{}, "vzSurveillance", nullptr, &langs.Mgr());
  EXPECT_FALSE(dlg.BtnSubmit->isEnabled());
  EXPECT_FALSE(dlg.lblMsg->text().isEmpty());
  dlg.edtContact->setText("x");
  dlg.memSuggestion->setPlainText("y");
  dlg.BtnSubmitClick();
  EXPECT_FALSE(dlg.Sending());
}

}  // namespace
