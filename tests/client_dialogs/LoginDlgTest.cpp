// The login dialog through its handlers: the check's outcomes, focus,
// limited edits, the language label and menu, and the title's font.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <string>
#include <vector>

#include "DialogsTestLang.h"
#include "LangForm.h"
#include "LoginDlg.h"

namespace {

// langs is declared before dlg, so the manager exists when the dialog's initializer takes it.
struct Login {
  dlgtest::Languages langs;
  TFLoginDlg dlg{nullptr, &langs.Mgr()};
  std::vector<QString> messages;
  int checks = 0;
  QString checkedName, checkedPassword;

  // The optional text replaces en.ini before the dialog is built, so the dialog reads the replaced
  // messages.
  explicit Login(const std::string& en = "") : langs(en) {
    dlg.OnShowMessage = [this](const QString& text) { messages.push_back(text); };
  }
  // Installs a check handler that counts calls, records the name and password, writes group and
  // authority through the out parameters and returns ok.
  void CheckAnswers(bool ok, int32_t group, int32_t authority) {
    dlg.OnCheckUserEvent = [=, this](const QString& name, const QString& password, int32_t& g, int32_t& a) {
      ++checks;
      checkedName = name;
      checkedPassword = password;
      g = group;
      a = authority;
      return ok;
    };
  }
};

// Although the failing handler writes group 5 and authority 6, the dialog still reports 0 for
// both, stays open with result 0 and moves focus to the user name.
TEST(LoginDlg, AFailedCheckShowsTheFormsMessageAndFocusesTheUserName) {
  Login t;
  t.CheckAnswers(false, 5, 6);
  t.dlg.SetUserName("admin");
  t.dlg.SetPassword("bad");
  t.dlg.show();
  t.dlg.EdtPassword->setFocus();
  t.dlg.BtnOKClick();
  EXPECT_EQ(t.checks, 1);
  EXPECT_EQ(t.checkedName, "admin");
  EXPECT_EQ(t.checkedPassword, "bad");
  EXPECT_EQ(t.messages, std::vector<QString>{"Wrong user name or password."});
  EXPECT_EQ(t.dlg.focusWidget(), t.dlg.EdtUserName);
  EXPECT_TRUE(t.dlg.isVisible());
  EXPECT_EQ(t.dlg.result(), 0);
  EXPECT_EQ(t.dlg.UserGroup(), 0);
  EXPECT_EQ(t.dlg.Authority(), 0);
}

// Clicking the button goes through the dialog's own connection; a successful check closes with
// Accepted and keeps the largest int32 authority unchanged.
TEST(LoginDlg, ASucceedingCheckClosesWithItsGroupAndAuthority) {
  Login t;
  t.CheckAnswers(true, 2, 2147483647);
  t.dlg.show();
  t.dlg.BtnOK->click();  // the button's own connection
  EXPECT_EQ(t.checks, 1);
  EXPECT_TRUE(t.messages.empty());
  EXPECT_FALSE(t.dlg.isVisible());
  EXPECT_EQ(t.dlg.result(), QDialog::Accepted);
  EXPECT_EQ(t.dlg.UserGroup(), 2);
  EXPECT_EQ(t.dlg.Authority(), 2147483647);
}

// With no check handler, OK neither closes the dialog nor shows a message.
TEST(LoginDlg, WithoutACheckOkDoesNothingItself) {
  Login t;
  t.dlg.show();
  t.dlg.BtnOKClick();
  EXPECT_TRUE(t.dlg.isVisible());
  EXPECT_TRUE(t.messages.empty());
  EXPECT_TRUE(t.dlg.BtnOK->isDefault());
  EXPECT_FALSE(t.dlg.chkAutoLogin->isChecked());
  EXPECT_EQ(t.dlg.chkAutoLogin->text(), "Auto Login");
}

// The user name is focused whenever it is empty, whatever the password holds; the password is
// focused only when the name is filled and it is empty.
TEST(LoginDlg, ShowFocusesTheFirstEmptyField) {
  const struct {
    const char* name;
    const char* password;
    bool userFocused, passwordFocused;
  } cases[] = {{"", "", true, false}, {"", "x", true, false}, {"admin", "", false, true}};
  for (const auto& c : cases) {
    Login t;
    t.dlg.SetUserName(c.name);
    t.dlg.SetPassword(c.password);
    t.dlg.show();
    EXPECT_EQ(t.dlg.focusWidget() == t.dlg.EdtUserName, c.userFocused) << c.name << "/" << c.password;
    EXPECT_EQ(t.dlg.focusWidget() == t.dlg.EdtPassword, c.passwordFocused) << c.name << "/" << c.password;
  }
}

TEST(LoginDlg, EditsHoldTwentyBytesOfUtf8AndMaskThePassword) {
  Login t;
  const struct {
    const char* typed;
    const char* kept;
  } cases[] = {
      {"abcdefghijklmnopqrstuvwxyz", "abcdefghijklmnopqrst"},
      {"一二三四五六七", "一二三四五六"},        // 21 bytes: the 7th character goes whole
      {"ab一二三四五六七", "ab一二三四五六"},    // exactly 20 bytes
      {"a😀😀😀😀😀", "a😀😀😀😀"},              // 4-byte characters, no half surrogate
  };
  // Both edits are checked for typed text, and the setters are expected to cut the same text in
  // the same way.
  for (const auto& c : cases) {
    for (QLineEdit* edit : {t.dlg.EdtUserName, t.dlg.EdtPassword}) {
      edit->clear();
      edit->insert(QString::fromUtf8(c.typed));  // typing and pasting go this way
      EXPECT_EQ(edit->text(), QString::fromUtf8(c.kept)) << c.typed;
    }
    t.dlg.SetUserName(QString::fromUtf8(c.typed));
    t.dlg.SetPassword(QString::fromUtf8(c.typed));
    EXPECT_EQ(t.dlg.UserName(), QString::fromUtf8(c.kept));
    EXPECT_EQ(t.dlg.Password(), QString::fromUtf8(c.kept));
  }
  EXPECT_EQ(t.dlg.EdtPassword->echoMode(), QLineEdit::Password);
  EXPECT_EQ(t.dlg.EdtUserName->echoMode(), QLineEdit::Normal);
}

// The title is bold in every language, at 16 points for both Chinese languages and 12 for English;
// the user name label is found as the edit's buddy.
TEST(LoginDlg, TheTitleFollowsTheLanguage) {
  Login t;
  const struct {
    const char* language;
    int points;
    const char* title;
    const char* ok;
    const char* userLabel;
  } cases[] = {
      {"简体中文", 16, "vzSurveillance 视频监控系统", "确定", "用户名："},
      {"English", 12, "vzSurveillance Video Surveillance", "OK", "User name:"},
      {"繁體中文", 16, "vzSurveillance 視訊監控系統", "確定", "使用者名稱："},
  };
  for (const auto& c : cases) {
    t.langs.Select(c.language);
    EXPECT_EQ(t.dlg.txtSoftwareName->font().pointSize(), c.points) << c.language;
    EXPECT_TRUE(t.dlg.txtSoftwareName->font().bold()) << c.language;
    EXPECT_EQ(t.dlg.txtSoftwareName->text(), QString::fromUtf8(c.title)) << c.language;
    EXPECT_EQ(t.dlg.BtnOK->text(), QString::fromUtf8(c.ok)) << c.language;
    ASSERT_NE(t.dlg.EdtUserName->parentWidget(), nullptr);
    QString label;
    for (QLabel* l : t.dlg.findChildren<QLabel*>()) {
      if (l->buddy() == t.dlg.EdtUserName) label = l->text();
    }
    EXPECT_EQ(label, QString::fromUtf8(c.userLabel)) << c.language;
  }
}

// Opening the menu checks only the current language; triggering English switches the manager to
// en, and the dialog retranslates its title font and caption.
TEST(LoginDlg, TheLanguageLabelChecksTheCurrentLanguageAndSwitches) {
  Login t;
  t.dlg.show();
  t.langs.Select("繁體中文");
  t.dlg.LblLanguageClick();
  std::vector<QString> checked;
  QAction* english = nullptr;
  for (QAction* a : t.dlg.pmLanguage->actions()) {
    EXPECT_TRUE(a->isCheckable());
    if (a->isChecked()) checked.push_back(a->text());
    if (a->text() == "English") english = a;
  }
  EXPECT_EQ(checked, std::vector<QString>{QString::fromUtf8("繁體中文")});
  EXPECT_TRUE(t.dlg.pmLanguage->isVisible());
  t.dlg.pmLanguage->close();
  ASSERT_NE(english, nullptr);
  english->trigger();  // choosing an entry switches the language
  EXPECT_EQ(t.langs.Mgr().CurrentName(), "en");
  EXPECT_EQ(t.dlg.txtSoftwareName->font().pointSize(), 12);
  EXPECT_EQ(t.dlg.windowTitle(), "Login");
}

// Entering the label turns its text red and underlined; leaving restores the dialog's text color
// and removes underline and bold.
TEST(LoginDlg, TheLanguageLabelLightsUpUnderTheMouseAndOpensTheMenu) {
  Login t;
  t.dlg.show();
  const QColor normal = t.dlg.palette().color(QPalette::WindowText);
  QEvent enter(QEvent::Enter);
  QCoreApplication::sendEvent(t.dlg.LblLanguage, &enter);
  EXPECT_EQ(t.dlg.LblLanguage->palette().color(QPalette::WindowText), QColor(Qt::red));
  EXPECT_TRUE(t.dlg.LblLanguage->font().underline());
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(t.dlg.LblLanguage, &leave);
  EXPECT_EQ(t.dlg.LblLanguage->palette().color(QPalette::WindowText), normal);
  EXPECT_FALSE(t.dlg.LblLanguage->font().underline());
  EXPECT_FALSE(t.dlg.LblLanguage->font().bold());

  EXPECT_FALSE(t.dlg.pmLanguage->isVisible());
  // A left button release at (2, 2) inside the label opens the menu, which holds one entry per
  // copied language file.
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), t.dlg.LblLanguage->mapToGlobal(QPointF(2, 2)),
                      Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(t.dlg.LblLanguage, &release);
  EXPECT_TRUE(t.dlg.pmLanguage->isVisible());
  EXPECT_EQ(t.dlg.pmLanguage->actions().size(), 3);
  t.dlg.pmLanguage->close();
}

// A 400 by 200 image is expected to show 48 pixels high; a file that is not an image returns false
// and clears the picture, and a missing file also returns false.
TEST(LoginDlg, TheLogoIsShownOnlyFromAnImageFile) {
  Login t;
  vztest::TempDir dir;
  const QString png = QString::fromStdString((dir / "ImgLogo.png").string());
  QImage image(400, 200, QImage::Format_RGB32);
  image.fill(Qt::blue);
  ASSERT_TRUE(image.save(png));
  EXPECT_TRUE(t.dlg.LoadLogo(png));
  EXPECT_EQ(t.dlg.ImgLogo->pixmap().height(), 48);
  vztest::WriteFileBytes(dir / "broken.png", "not an image");
  EXPECT_FALSE(t.dlg.LoadLogo(QString::fromStdString((dir / "broken.png").string())));
  EXPECT_TRUE(t.dlg.ImgLogo->pixmap().isNull());
  EXPECT_FALSE(t.dlg.LoadLogo(QString::fromStdString((dir / "missing.png").string())));
}

TEST(LoginDlg, MessagesAreShownAsWrittenNeverAsFormats) {
  // The replaced en.ini gives the failure message percent signs and placeholders; the dialog must
  // show it unchanged.
  Login t("[General]\nLanguage=English\n[TFLoginDlg]\nError_InputError=50% %s %d %1 %n wrong\n");
  t.CheckAnswers(false, 0, 0);
  t.dlg.BtnOKClick();
  EXPECT_EQ(t.messages, std::vector<QString>{"50% %s %d %1 %n wrong"});
}

}  // namespace
