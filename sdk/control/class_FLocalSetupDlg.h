#pragma once
// TFLocalSetupDlg: the operator form's local settings: the recording and
// snapshot folders (read-only edits filled by a folder browser) and the
// render mode ("1" and "2" for modes 0 and 1). Tests drive the handlers
// without exec(); AskFolder replaces the folder browser.
#include <QDialog>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TLangForm;

namespace vzsdk {

class TFLocalSetupDlg : public QDialog {
  Q_OBJECT
 public:
  explicit TFLocalSetupDlg(QWidget* parent = nullptr);

  void SetValues(const QString& recordFolder, const QString& snapshotFolder, int ddrawMode);
  QString RecordFolder() const;
  QString SnapshotFolder() const;
  int DDrawMode() const;

  QLabel* LblPathRec;
  QLineEdit* edtPathRec;
  QPushButton* BtnPathRec;
  QLabel* LblPathSnapshot;
  QLineEdit* edtPathSnapshot;
  QPushButton* BtnPathSnapshot;
  QLabel* LblDDrawMode;
  QComboBox* cbDDrawMode;
  QPushButton* BtnOK;
  QPushButton* BtnCancel;

  void BtnPathRecClick();
  void BtnPathSnapshotClick();

  // Folder browser: title, start folder; empty for Cancel.
  std::function<QString(const QString& title, const QString& start)> AskFolder;

 private:
  void Browse(QLineEdit* edit, const QLabel* label);
  TLangForm* lang_;
};

}  // namespace vzsdk
