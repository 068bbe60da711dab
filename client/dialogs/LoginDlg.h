#pragma once
// TFLoginDlg: the operator's login. The dialog does not know the user store:
// its owner plugs the store's check into OnCheckUserEvent (TApp binds
// TDbf::CheckUser). OK with a check that fails shows the form's
// "Error_InputError" and leaves the dialog open; one that succeeds closes it
// with Accepted and keeps the group and authority the check gave.
//
// The language label opens the language menu (pmLanguage, filled by the
// form's TLangForm); choosing an entry switches every open form. The title
// comes from [TFAboutDlg] txtSoftwareName.Caption, bold, 16 pt for cn and
// tw and 12 pt otherwise.
//
// GUI thread only. Tests drive the handlers (FormShow, BtnOKClick,
// LblLanguageClick, ...) without exec(); OnShowMessage catches messages.
#include <QDialog>
#include <QString>
#include <cstdint>
#include <functional>

#include "DlgMessage.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class TLangForm;
class TLangMgr;

class TFLoginDlg : public QDialog {
  Q_OBJECT

 public:
  using TCheckUserEvent = std::function<bool(const QString& userName, const QString& password,
                                             int32_t& userGroup, int32_t& authority)>;

  static constexpr size_t kFieldBytes = 20;  // user name and password fields of the user file

  // langMgr defaults to the program's manager LangMgr().
  explicit TFLoginDlg(QWidget* parent = nullptr, TLangMgr* langMgr = nullptr);

  TCheckUserEvent OnCheckUserEvent;
  // Shows a message; defaults to a window-modal box over the dialog.
  vz::TShowMessage OnShowMessage;

  QString UserName() const;
  void SetUserName(const QString& value);  // cut to 20 bytes of UTF-8
  QString Password() const;
  void SetPassword(const QString& value);
  // Set by a successful check; 0 before.
  int32_t UserGroup() const { return userGroup_; }
  int32_t Authority() const { return authority_; }

  // Shows path in ImgLogo (scaled to the banner); false, leaving it empty,
  // when the file is missing or no image.
  bool LoadLogo(const QString& path);

  // Controls, named as the language files know them.
  QLabel* ImgLogo;
  QLabel* txtSoftwareName;
  QLineEdit* EdtUserName;
  QLineEdit* EdtPassword;
  QCheckBox* chkAutoLogin;
  QLabel* LblLanguage;
  QPushButton* BtnOK;
  QPushButton* BtnCancel;
  QMenu* pmLanguage;
  TLangForm* LangForm;

  // Handlers.
  void FormShow();
  void BtnOKClick();
  void LblLanguageClick();
  void LblLanguageMouseEnter();
  void LblLanguageMouseLeave();
  void LangFormLanguageChange(QObject* sender, const QString& language);

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildLayout();

  TLangMgr* langMgr_;
  int32_t userGroup_ = 0;
  int32_t authority_ = 0;
};
