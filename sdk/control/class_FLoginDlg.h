#pragma once
// TFLoginDlg: the SDK's login dialog, which both controls open when they
// must connect without a password. The caller sets and reads the user name
// and password and reads the stream choice (0 automatic, 1 main stream,
// 2 sub-stream). OK closes the dialog only when both the trimmed user name
// and the trimmed password are non-empty.
//
// Tests build it and drive BtnOKClick without exec(); the control adds the
// modal loop.
#include <QDialog>
#include <QString>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TLangForm;

namespace vzsdk {

class TFLoginDlg : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kMaxTextLength = 20;

  explicit TFLoginDlg(QWidget* parent = nullptr);

  QString UserName() const;
  void SetUserName(const QString& name);
  QString Password() const;
  void SetPassword(const QString& password);
  int StreamType() const;

  QLabel* LblUserName;
  QLineEdit* EdtUserName;
  QLabel* LblPassword;
  QLineEdit* EdtPassword;
  QLabel* LblStreamType;
  QComboBox* cmbStreamType;
  QPushButton* BtnOK;
  QPushButton* BtnCancel;

  void BtnOKClick();
  void BtnCancelClick();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void FormLanguageChange();

  TLangForm* lang_;
};

}  // namespace vzsdk
