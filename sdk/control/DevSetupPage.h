#pragma once
// TDevSetupPage: one page of the device configuration dialog. A page shows
// its records from the dialog's copies when it is chosen (LoadPage), writes
// what the user changes into the Edit copy, and applies through the
// dialog's exchange worker. Its controls are named children, so the
// dialog's language section labels them ("<name>.Caption").
//
// The small builders below make the labelled rows every page consists of;
// an edit always carries its record field's length, so a value that does
// not fit cannot be typed.
#include <QString>
#include <QWidget>
#include <cstddef>
#include <functional>

#include "class_AxPlay.h"

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vzsdk {

class TFDevSetupDlg;
struct TDevSetupCopies;
using TDevSetupApplyJob = std::function<bool(TAxPlay& player, TDevSetupCopies& copies)>;

class TDevSetupPage : public QWidget {
  Q_OBJECT

 public:
  TDevSetupPage(TFDevSetupDlg& dlg, const char* name);

  // Shows the page's records (the dialog calls it when the page is chosen).
  virtual void LoadPage() = 0;
  // Refills what the language files cannot reach (list items).
  virtual void Retranslate() {}
  // The preview panel this page draws the live picture into, or null.
  virtual QWidget* PreviewPanel() { return nullptr; }

 protected:
  // Whether change handlers must do nothing (the page is being filled).
  bool Loading() const { return loading_; }

  QLabel* AddLabel(const char* name, const QString& text, int row, int col = 0);
  QLineEdit* AddEdit(const char* name, const char* label, const QString& text, int row, int maxLength,
                     int col = 0);
  QComboBox* AddCombo(const char* name, const char* label, const QString& text, int row, int col = 0);
  QCheckBox* AddCheck(const char* name, const QString& text, int row, int col = 0);
  QPushButton* AddButton(const char* name, const QString& text, int row, int col = 0);
  // The apply button at the bottom right.
  QPushButton* AddApply(const char* name);

  // Required text, in-page form: trims, and when empty shows
  // "<label> must not be empty" on the message line and focuses the field.
  bool Required(QLineEdit* edit, const char* label);
  // The same with a message box.
  bool RequiredBox(QLineEdit* edit, const char* label);
  QString LabelText(const char* label) const;
  // Writes an edit's text into a record field. A text that does not fit
  // (more bytes than the field keeps) is refused with a message and focus,
  // never cut.
  template <std::size_t N>
  bool Store(char (&field)[N], QLineEdit* edit) {
    return StoreText(field, N, edit);
  }
  bool StoreText(char* field, std::size_t size, QLineEdit* edit);
  // A record field's text for an edit.
  template <std::size_t N>
  static QString Shown(const char (&field)[N]) {
    return ShownText(field, N);
  }
  static QString ShownText(const char* field, std::size_t size);
  // Runs a page's apply on the worker and reports it on the message line
  // with the button's caption; after a success the page is reloaded.
  void RunApply(QAbstractButton* button, TDevSetupApplyJob job);

  TFDevSetupDlg& dlg_;
  QGridLayout* grid_;
  bool loading_ = false;
};

// Sets the loading mark for a scope.
class TPageLoading {
 public:
  explicit TPageLoading(bool& flag) : flag_(flag) { flag_ = true; }
  ~TPageLoading() { flag_ = false; }
  TPageLoading(const TPageLoading&) = delete;
  TPageLoading& operator=(const TPageLoading&) = delete;

 private:
  bool& flag_;
};

}  // namespace vzsdk
