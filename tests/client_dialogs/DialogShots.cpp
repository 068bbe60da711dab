// Pictures of the dialogs for docs/screenshots, written only when
// VZ_SCREENSHOT_DIR names a folder (run under Xvfb with a CJK font).
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPixmap>
#include <QTreeWidget>
#include <QString>

#include "DialogsTestLang.h"
#include "GroupManageDlg.h"
#include "LogSearchDlg.h"
#include "LoginDlg.h"
#include "UserManageDlg.h"
#include "class_Dbf.h"
#include <string>
#include "ModifyPsdDlg.h"

namespace {

// Each entry pairs a language's display name, as passed to Select, with the suffix used in the
// picture's file name.
const struct {
  const char* language;
  const char* suffix;
} kShotLanguages[] = {{"English", "en"}, {"简体中文", "cn"}};

// The file name is appended to the folder from VZ_SCREENSHOT_DIR; the result is false when the
// image cannot be written there.
bool Save(QWidget& dlg, const QString& file) {
  dlg.show();  // lays the dialog out; grab() paints it
  return dlg.grab().save(qEnvironmentVariable("VZ_SCREENSHOT_DIR") + "/" + file);
}

TEST(DialogShots, LoginAndChangePasswordInEnglishAndChinese) {
  if (qEnvironmentVariableIsEmpty("VZ_SCREENSHOT_DIR")) GTEST_SKIP() << "VZ_SCREENSHOT_DIR not set";
  dlgtest::Languages langs;
  // For each language, the dialogs are built after Select, so they start in that language, and one
  // picture is saved per dialog.
  for (const auto& c : kShotLanguages) {
    langs.Select(c.language);
    TFLoginDlg login(nullptr, &langs.Mgr());
    login.SetUserName("admin");
    login.SetPassword("qmvtx");
    EXPECT_TRUE(Save(login, QStringLiteral("login_%1.png").arg(c.suffix)));
    TFModifyPsdDlg modify(nullptr, &langs.Mgr());
    modify.SetUserName("admin");
    modify.SetOldPassword("qmvtx");
    modify.SetNewPassword1("secret");
    modify.SetNewPassword2("secret");
    EXPECT_TRUE(Save(modify, QStringLiteral("modifypsd_%1.png").arg(c.suffix)));
  }
}

TEST(DialogShots, ManagementDialogsInEnglishAndChinese) {
  if (qEnvironmentVariableIsEmpty("VZ_SCREENSHOT_DIR")) GTEST_SKIP() << "VZ_SCREENSHOT_DIR not set";
  dlgtest::Languages langs;
  for (const auto& c : kShotLanguages) {
    langs.Select(c.language);
    TGroupEntry groups[vz::kGroupCount];
    for (int i = 0; i < vz::kGroupCount; ++i) {
      // Entries 0 to 3 are used; names carry the entry's index in a pattern of the picture's
      // language.
      groups[i].Used = i <= 3;
      vz::SetField(groups[i].Name,
                   QString::fromUtf8(c.suffix == std::string("en") ? "Group %1" : "分组 %1").arg(i).toStdString());
    }
    groups[2].SplitNum = 4;
    TFGroupManageDlg group(nullptr, &langs.Mgr());
    group.SetGroups(groups);
    // The row is made current and the handler called directly, so the edit fields show that row's
    // entry in the picture.
    group.lv->setCurrentItem(group.lv->topLevelItem(1));
    group.lvSelectItem();
    EXPECT_TRUE(Save(group, QStringLiteral("groupmanage_%1.png").arg(c.suffix)));

    // Starts from the store's default users and fills slots 1 to 3; Count 4 makes all four listed,
    // the first added user in group 1 and the other two in group 2.
    TUserBlock users = TDbf::DefaultUsers();
    const char* names[] = {"operator", "night shift", "guest"};
    for (int i = 0; i < 3; ++i) {
      users.Users[i + 1].UserGroup = i == 0 ? 1 : 2;
      SetTextField(users.Users[i + 1].UserName, 20, names[i]);
      SetTextField(users.Users[i + 1].Password, 20, "secret");
    }
    users.Count = 4;
    TFUserManageDlg user(nullptr, &langs.Mgr());
    user.SetUsers(users);
    user.lvUser->setCurrentItem(user.lvUser->topLevelItem(1));
    user.lvUserClick();
    EXPECT_TRUE(Save(user, QStringLiteral("usermanage_%1.png").arg(c.suffix)));

    // The log dialog is filled by hand, with no search run; each row's type text is taken from the
    // kind combo (item 3 for the middle row, item 1 otherwise), so it appears in the dialog's
    // language.
    TFLogSearchDlg log(nullptr, &langs.Mgr());
    log.dtDate1->setDate(QDate(2026, 12, 12));
    log.dtDate2->setDate(QDate(2026, 12, 13));
    const char* rows[][5] = {{"3", "", "2026-12-12 11:02:45", "admin", "System setup"},
                             {"2", "", "2026-12-12 10:15:03", "Camera 4", "Motion detection"},
                             {"1", "", "2026-12-12 09:00:12", "admin", "Program started"}};
    for (int r = 0; r < 3; ++r) {
      QStringList texts;
      for (const char* t : rows[r]) texts << QString::fromUtf8(t);
      texts[1] = log.cbLogType->itemText(r == 1 ? 3 : 1);
      log.lv->addTopLevelItem(new QTreeWidgetItem(texts));
    }
    EXPECT_TRUE(Save(log, QStringLiteral("logsearch_%1.png").arg(c.suffix)));
  }
}

}  // namespace
