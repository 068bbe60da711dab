#pragma once
// TFAboutDlg: the program's name, its version and the version of the SDK
// library loaded into this process, with the main window's logo. Escape or
// BtnClose closes it. GUI thread only.
#include <QDialog>
#include <QPixmap>

#include "AboutVersions.h"

class QLabel;
class QPushButton;
class TLangForm;
class TLangMgr;

class TFAboutDlg : public QDialog {
  Q_OBJECT

 public:
  explicit TFAboutDlg(QWidget* parent = nullptr, TLangMgr* langMgr = nullptr);

  // Fills the version labels; the console passes ReadAboutVersions() of the
  // running program.
  void SetVersions(const vz::TAboutVersions& versions);
  void SetLogo(const QPixmap& logo);

  QLabel* ImgLogo;
  QLabel* txtSoftwareName;
  QLabel* lblSoftVersion;
  QLabel* txtSoftVersion;
  QLabel* lblFileVersion;
  QLabel* txtFileVersion;
  QLabel* lblSDKSoftVersion;
  QLabel* txtSDKSoftVersion;
  QLabel* lblSDKFileVersion;
  QLabel* txtSDKFileVersion;
  QPushButton* BtnClose;
  TLangForm* LangForm;

 private:
  void LangFormLanguageChange();
};
