// Pictures of the dialogs for docs/screenshots, written only when
// VZ_SCREENSHOT_DIR names a folder (run under Xvfb with a CJK font).
#include <gtest/gtest.h>

#include <QPixmap>
#include <QString>

#include "DialogsTestLang.h"
#include "LoginDlg.h"
#include "ModifyPsdDlg.h"

namespace {

bool Save(QWidget& dlg, const QString& file) {
  dlg.show();  // lays the dialog out; grab() paints it
  return dlg.grab().save(qEnvironmentVariable("VZ_SCREENSHOT_DIR") + "/" + file);
}

TEST(DialogShots, LoginAndChangePasswordInEnglishAndChinese) {
  if (qEnvironmentVariableIsEmpty("VZ_SCREENSHOT_DIR")) GTEST_SKIP() << "VZ_SCREENSHOT_DIR not set";
  dlgtest::Languages langs;
  const struct {
    const char* language;
    const char* suffix;
  } cases[] = {{"English", "en"}, {"简体中文", "cn"}};
  for (const auto& c : cases) {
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

}  // namespace
