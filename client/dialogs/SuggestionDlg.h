#pragma once
// TFSuggestionDlg: the operator's feedback, mailed (SuggestionMail) to the
// address of the settings. Building the message (reading the attachments)
// and sending run on the global thread pool with BtnSubmit disabled; the
// outcome comes back to lblMsg: "SendSucceed" only when the server accepted
// the message, else "SendFail". Without a configured server, sender and
// recipient BtnSubmit stays disabled and lblMsg says so.
//
// GUI thread only. Tests set Settings and drive the handlers; OnAskFiles
// replaces the file dialog.
#include <QDialog>
#include <QStringList>
#include <functional>

#include "DlgMessage.h"
#include "SuggestionMail.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class TLangForm;
class TLangMgr;

class TFSuggestionDlg : public QDialog {
  Q_OBJECT

 public:
  TFSuggestionDlg(const vz::TMailSettings& settings, const QString& appTitle, QWidget* parent = nullptr,
                  TLangMgr* langMgr = nullptr);

  // Asks for files; calls `done` with the chosen paths. Defaults to a
  // non-modal file dialog.
  std::function<void(std::function<void(const QStringList& files)> done)> OnAskFiles;
  vz::TShowMessage OnShowMessage;

  QLineEdit* edtContact;
  QPlainTextEdit* memSuggestion;
  QListWidget* lstAttachment;
  QPushButton* BtnAdd;
  QPushButton* BtnClear;
  QPushButton* BtnSubmit;
  QLabel* lblMsg;
  TLangForm* LangForm;

  void BtnAddClick();
  void BtnClearClick();
  void BtnSubmitClick();

  bool Sending() const { return sending_; }

 private:
  void Sent(bool ok, const QString& detail);
  QString Msg(const QString& key, const char* fallback) const;

  vz::TMailSettings settings_;
  QString appTitle_;
  bool sending_ = false;
};
