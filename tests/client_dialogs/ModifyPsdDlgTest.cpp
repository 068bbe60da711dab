// The change-password dialog: every result of the change, its message and
// focus, and the dialog bound to the real user store.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <string>
#include <vector>

#include "DialogsTestLang.h"
#include "ModifyPsdDlg.h"
#include "class_Dbf.h"

namespace {

// Each instance has its own language folder; messages are recorded instead of shown.
struct ModifyPsd {
  dlgtest::Languages langs;
  TFModifyPsdDlg dlg{nullptr, &langs.Mgr()};
  std::vector<QString> messages;

  ModifyPsd() {
    dlg.OnShowMessage = [this](const QString& text) { messages.push_back(text); };
  }
};

// Each result code maps to its message, the field that gets focus and whether the dialog closes;
// codes 1 and -6 have no message and leave the dialog open with focus unchanged.
TEST(ModifyPsdDlg, EachResultHasItsMessageAndFocus) {
  const struct {
    int32_t result;
    const char* message;  // "" for none
    const char* focus;    // object name, "" for the field focused before
    bool closes;
  } cases[] = {
      {0, "The password has been changed.", "", true},
      {-1, "The old password is wrong.", "EdtOldPassword", false},
      {-2, "The two new passwords do not match.", "edtNewPassword2", false},
      {-3, "The new password must not be empty.", "edtNewPassword1", false},
      {-4, "The new password is too long (at most 20 bytes).", "edtNewPassword1", false},
      {-5, "The password could not be saved and is unchanged.", "", false},
      {1, "", "", false},
      {-6, "", "", false},
  };
  for (const auto& c : cases) {
    ModifyPsd t;
    std::vector<QString> args;
    // The handler records the four texts, so the test checks they reach it in the order name, old,
    // first new, second new.
    t.dlg.OnModifyPsd = [&](const QString& u, const QString& o, const QString& n1, const QString& n2) {
      args = {u, o, n1, n2};
      return c.result;
    };
    t.dlg.SetUserName("admin");
    t.dlg.SetOldPassword("old");
    t.dlg.SetNewPassword1("new1");
    t.dlg.SetNewPassword2("new2");
    t.dlg.show();
    // After show the old password field has focus, the field the empty-focus cases expect to keep
    // it.
    QWidget* before = t.dlg.focusWidget();
    ASSERT_EQ(before, t.dlg.EdtOldPassword);
    t.dlg.BtnOK->click();
    EXPECT_EQ(args, (std::vector<QString>{"admin", "old", "new1", "new2"})) << c.result;
    EXPECT_EQ(t.messages, *c.message ? std::vector<QString>{c.message} : std::vector<QString>{}) << c.result;
    const QString focus = *c.focus ? QString(c.focus) : before->objectName();
    if (!c.closes) {
      ASSERT_NE(t.dlg.focusWidget(), nullptr) << c.result;
      EXPECT_EQ(t.dlg.focusWidget()->objectName(), focus) << c.result;
    }
    EXPECT_EQ(t.dlg.isVisible(), !c.closes) << c.result;
    // Only result 0 closes the dialog with Accepted; every other code leaves result 0.
    EXPECT_EQ(t.dlg.result(), c.closes ? QDialog::Accepted : 0) << c.result;
  }
}

// The 21-byte name keeps its first six characters (18 bytes); each password field keeps 20 of the
// 30 typed characters, and all three are masked.
TEST(ModifyPsdDlg, FieldsAreLimitedMaskedAndTheNameReadOnly) {
  ModifyPsd t;
  t.dlg.SetUserName(QString::fromUtf8("一二三四五六七"));
  EXPECT_EQ(t.dlg.UserName(), QString::fromUtf8("一二三四五六"));
  EXPECT_TRUE(t.dlg.EdtUserName->isReadOnly());
  for (QLineEdit* edit : {t.dlg.EdtOldPassword, t.dlg.edtNewPassword1, t.dlg.edtNewPassword2}) {
    EXPECT_EQ(edit->echoMode(), QLineEdit::Password) << edit->objectName().toStdString();
    edit->insert(QString(30, QChar('x')));
    EXPECT_EQ(edit->text().size(), 20) << edit->objectName().toStdString();
  }
  // With the handler cleared, OK neither closes nor shows a message.
  t.dlg.OnModifyPsd = nullptr;
  t.dlg.show();
  t.dlg.BtnOKClick();  // no handler: nothing happens
  EXPECT_TRUE(t.dlg.isVisible());
  EXPECT_TRUE(t.messages.empty());
}

// The caption starts in English and follows the language switch, and the message for -2 comes from
// the selected language.
TEST(ModifyPsdDlg, TheCaptionAndLabelsComeFromTheLanguage) {
  ModifyPsd t;
  EXPECT_EQ(t.dlg.windowTitle(), "Change Password");
  t.langs.Select("简体中文");
  EXPECT_EQ(t.dlg.windowTitle(), QString::fromUtf8("修改密码"));
  EXPECT_EQ(t.dlg.BtnCancel->text(), QString::fromUtf8("取消"));
  t.dlg.OnModifyPsd = [](const QString&, const QString&, const QString&, const QString&) { return -2; };
  t.dlg.BtnOKClick();
  EXPECT_EQ(t.messages, std::vector<QString>{QString::fromUtf8("两次输入的新密码不一致！")});
}

// The store starts with a known admin password; a wrong old password gives its message, and the
// right one with a two-character UTF-8 new password closes with Accepted, after which the store
// accepts the new password.
TEST(ModifyPsdDlg, BoundToTheUserStore) {
  ModifyPsd t;
  vztest::TempDir dir;
  TDbf dbf(dir.str(), dir.str() + "/vzLog");
  t.dlg.OnModifyPsd = [&dbf](const QString& u, const QString& o, const QString& n1, const QString& n2) {
    return dbf.ChangePassword(u.toStdString(), o.toStdString(), n1.toStdString(), n2.toStdString());
  };
  t.dlg.SetUserName("admin");
  t.dlg.SetOldPassword("wrong");
  t.dlg.show();
  t.dlg.BtnOKClick();
  EXPECT_EQ(t.messages.back(), "The old password is wrong.");
  t.dlg.SetOldPassword("qmvtx");
  t.dlg.SetNewPassword1(QString::fromUtf8("新密码"));
  t.dlg.SetNewPassword2(QString::fromUtf8("新密码"));
  t.dlg.BtnOKClick();
  EXPECT_EQ(t.messages.back(), "The password has been changed.");
  EXPECT_EQ(t.dlg.result(), QDialog::Accepted);
  int32_t group, authority;
  EXPECT_TRUE(dbf.CheckUser("admin", "新密码", group, authority));
}

}  // namespace
