// The user dialog driven through its handlers.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include "DialogsTestLang.h"
#include "UserManageDlg.h"

namespace {

// Builds a block whose row 0 comes from TDbf::DefaultUsers and whose rows 1 to count-1 are "userN"
// with password "pwN" in group 1, so Open(3) lists admin, user1 and user2. Count is set after the
// loop, and a count of 1 leaves only the default row.
TUserBlock Users(int count) {
  TUserBlock b = TDbf::DefaultUsers();
  for (int i = 1; i < count; ++i) {
    b.Users[i].UserGroup = 1;
    SetTextField(b.Users[i].UserName, 20, "user" + std::to_string(i));
    SetTextField(b.Users[i].Password, 20, "pw" + std::to_string(i));
  }
  b.Count = count;
  return b;
}

// Records each message and question the dialog raises instead of showing it. OnAsk answers at once
// with answerOk, so a test sets answerOk before a delete to pick between confirming and refusing.
struct UserDlg : ::testing::Test {
  dlgtest::Languages langs;
  std::unique_ptr<TFUserManageDlg> dlg;
  QStringList messages;
  QStringList questions;
  bool answerOk = true;

  // Replaces any earlier dialog, so one test may call Open twice. The handlers are hooked before
  // SetUsers fills the list.
  void Open(int count) {
    dlg = std::make_unique<TFUserManageDlg>(nullptr, &langs.Mgr());
    dlg->OnShowMessage = [this](const QString& text) { messages << text; };
    dlg->OnAsk = [this](const QString& text, std::function<void(bool)> answer) {
      questions << text;
      answer(answerOk);
    };
    dlg->SetUsers(Users(count));
  }
  // Sets the current item and then runs lvUserClick directly, so the edit fields and buttons
  // follow that row's state.
  void Click(int row) {
    dlg->lvUser->setCurrentItem(dlg->lvUser->topLevelItem(row));
    dlg->lvUserClick();
  }
  // Reads column c of every top-level row in order: caption index, name, masked password, group
  // name.
  QStringList Column(int c) const {
    QStringList out;
    for (int r = 0; r < dlg->lvUser->topLevelItemCount(); ++r) out << dlg->lvUser->topLevelItem(r)->text(c);
    return out;
  }
};

TEST_F(UserDlg, ListAndMaskedPassword) {
  Open(3);
  EXPECT_EQ(Column(0), QStringList({"0", "1", "2"}));
  EXPECT_EQ(Column(1), QStringList({"admin", "user1", "user2"}));
  // The list masks every password as eight asterisks, whatever its length, while the edit field
  // below holds the real text in password echo mode.
  EXPECT_EQ(Column(2), QStringList({"********", "********", "********"}));
  EXPECT_EQ(Column(3), QStringList({"Administrators", "Systems", "Systems"}));
  Click(1);
  EXPECT_EQ(dlg->EdtPsd->echoMode(), QLineEdit::Password);
  EXPECT_EQ(dlg->EdtPsd->text(), "pw1");
  EXPECT_TRUE(dlg->BtnUserDel->isEnabled());
  // In browse state the password field shows pw1 but stays disabled until an update starts.
  EXPECT_FALSE(dlg->EdtPsd->isEnabled());
  Click(0);
  // Row 0 can never be deleted but can still be updated.
  EXPECT_FALSE(dlg->BtnUserDel->isEnabled());
  EXPECT_TRUE(dlg->BtnUserUpdate->isEnabled());
}

TEST_F(UserDlg, DeleteRowTwoOfFourKeepsCaptions) {
  Open(4);
  Click(2);
  // The first delete is refused through OnAsk, so the count stays 4; the second is confirmed.
  answerOk = false;
  dlg->BtnUserDelClick();
  EXPECT_EQ(dlg->Users().Count, 4);
  answerOk = true;
  dlg->BtnUserDelClick();
  ASSERT_EQ(questions.size(), 2);
  EXPECT_EQ(questions[1], "Delete the user \"user2\"?");
  // Captions keep their first numbers: removing row 2 of 0..3 lists 0, 1, 3, and the freed slot 3
  // holds an empty name.
  EXPECT_EQ(Column(0), QStringList({"0", "1", "3"}));
  EXPECT_EQ(Column(1), QStringList({"admin", "user1", "user3"}));
  EXPECT_EQ(dlg->Users().Count, 3);
  EXPECT_EQ(dlg->Users().Users[3].UserNameView(), "");
}

TEST_F(UserDlg, AddRefusesEmptyAndDuplicateNamesAndTheHundredFirst) {
  Open(3);
  dlg->BtnUserAddClick();
  EXPECT_EQ(dlg->EditState(), TUserBlockEdit::stAdd);
  // Add starts with group index 2, which the saved row shows as "Guests".
  EXPECT_EQ(dlg->cbUserGroup->currentIndex(), 2);
  // A name of spaces only counts as empty, and " guest " below is saved trimmed as "guest".
  dlg->EdtUserName->setText("  ");
  dlg->EdtPsd->setText("x");
  dlg->BtnUserSaveClick();
  ASSERT_EQ(messages.size(), 1);
  EXPECT_EQ(messages[0], "User name must not be empty!");
  dlg->EdtUserName->setText("user1");
  dlg->BtnUserSaveClick();
  ASSERT_EQ(messages.size(), 2);
  EXPECT_EQ(messages[1], "The user name user1 already exists.");
  EXPECT_EQ(dlg->EditState(), TUserBlockEdit::stAdd);
  // A duplicate keeps the add state and selects the name so it can be typed over.
  EXPECT_EQ(dlg->EdtUserName->selectedText(), "user1");
  dlg->EdtUserName->setText(" guest ");
  dlg->BtnUserSaveClick();
  EXPECT_EQ(dlg->EditState(), TUserBlockEdit::stBrowse);
  EXPECT_EQ(Column(1).last(), "guest");
  EXPECT_EQ(Column(3).last(), "Guests");
  EXPECT_EQ(dlg->Users().Count, 4);

  // With 100 users a further save leaves both the block and the list at 100 entries.
  Open(100);
  dlg->BtnUserAddClick();
  dlg->EdtUserName->setText("one more");
  dlg->EdtPsd->setText("x");
  dlg->BtnUserSaveClick();
  EXPECT_EQ(dlg->Users().Count, 100);
  EXPECT_EQ(dlg->lvUser->topLevelItemCount(), 100);
}

TEST_F(UserDlg, UpdatingTheAdministratorChangesOnlyItsPassword) {
  Open(2);
  Click(0);
  // For row 0 only the password field opens; name and group stay locked and keep admin and group 0
  // after saving.
  dlg->BtnUserUpdateClick();
  EXPECT_EQ(dlg->EditState(), TUserBlockEdit::stUpdate);
  EXPECT_FALSE(dlg->EdtUserName->isEnabled());
  EXPECT_FALSE(dlg->cbUserGroup->isEnabled());
  EXPECT_TRUE(dlg->EdtPsd->isEnabled());
  dlg->EdtPsd->setText("newpw");
  dlg->BtnUserSaveClick();
  EXPECT_EQ(dlg->Users().Users[0].PasswordView(), "newpw");
  EXPECT_EQ(dlg->Users().Users[0].UserNameView(), "admin");
  EXPECT_EQ(dlg->Users().Users[0].UserGroup, 0);

  Click(1);  // renaming a user to its own name is accepted
  dlg->BtnUserUpdateClick();
  EXPECT_TRUE(dlg->EdtUserName->isEnabled());
  // user1 keeps its own name and moves to group 0, and no message is raised.
  dlg->cbUserGroup->setCurrentIndex(0);
  dlg->BtnUserSaveClick();
  EXPECT_TRUE(messages.isEmpty());
  EXPECT_EQ(Column(3)[1], "Administrators");
  Click(1);
  dlg->BtnUserUpdateClick();
  // Taking the administrator's name is refused with one message, and row 1 keeps user1.
  dlg->EdtUserName->setText("admin");
  dlg->BtnUserSaveClick();
  EXPECT_EQ(messages.size(), 1);
  EXPECT_EQ(dlg->Users().Users[1].UserNameView(), "user1");
}

}  // namespace
