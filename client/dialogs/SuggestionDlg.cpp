/*
 * Builds the feedback form, gathers the contact, text and attachment list, and mails them from a
 * thread of the global pool. BtnSubmitClick checks the two text fields, copies every input by
 * value and hands them to the worker, which builds the message and sends it. The outcome is queued
 * back to the GUI thread and reaches Sent only while the dialog still exists. sending_ and the
 * disabled BtnSubmit keep a second submit out until Sent runs.
 */
#include "SuggestionDlg.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QThreadPool>
#include <QVBoxLayout>

#include "LangForm.h"

TFSuggestionDlg::TFSuggestionDlg(const vz::TMailSettings& settings, const QString& appTitle, QWidget* parent,
                                 TLangMgr* langMgr)
    : QDialog(parent), settings_(settings), appTitle_(appTitle) {
  setWindowTitle(QStringLiteral("Suggestion"));
  auto* contactLabel = new QLabel(QStringLiteral("Contact:"), this);
  contactLabel->setObjectName(QStringLiteral("lblContact"));
  edtContact = new QLineEdit(this);
  edtContact->setObjectName(QStringLiteral("edtContact"));
  edtContact->setMaxLength(200);
  contactLabel->setBuddy(edtContact);
  auto* suggestionLabel = new QLabel(QStringLiteral("Suggestion:"), this);
  suggestionLabel->setObjectName(QStringLiteral("lblSuggestion"));
  memSuggestion = new QPlainTextEdit(this);
  memSuggestion->setObjectName(QStringLiteral("memSuggestion"));
  memSuggestion->setMinimumSize(420, 160);
  suggestionLabel->setBuddy(memSuggestion);
  auto* attachmentLabel = new QLabel(QStringLiteral("Attachments:"), this);
  attachmentLabel->setObjectName(QStringLiteral("lblAttachment"));
  lstAttachment = new QListWidget(this);
  lstAttachment->setObjectName(QStringLiteral("lstAttachment"));
  lstAttachment->setMaximumHeight(90);
  BtnAdd = new QPushButton(QStringLiteral("Add"), this);
  BtnAdd->setObjectName(QStringLiteral("BtnAdd"));
  BtnClear = new QPushButton(QStringLiteral("Clear"), this);
  BtnClear->setObjectName(QStringLiteral("BtnClear"));
  BtnSubmit = new QPushButton(QStringLiteral("Submit"), this);
  BtnSubmit->setObjectName(QStringLiteral("BtnSubmit"));
  BtnSubmit->setDefault(true);
  lblMsg = new QLabel(this);
  lblMsg->setObjectName(QStringLiteral("lblMsg"));
  lblMsg->setWordWrap(true);

  auto* files = new QHBoxLayout;
  files->addWidget(lstAttachment, 1);
  auto* fileButtons = new QVBoxLayout;
  fileButtons->addWidget(BtnAdd);
  fileButtons->addWidget(BtnClear);
  fileButtons->addStretch(1);
  files->addLayout(fileButtons);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(lblMsg, 1);
  bottom->addWidget(BtnSubmit);

  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(16, 14, 16, 12);
  root->addWidget(contactLabel);
  root->addWidget(edtContact);
  root->addWidget(suggestionLabel);
  root->addWidget(memSuggestion, 1);
  root->addWidget(attachmentLabel);
  root->addLayout(files);
  root->addLayout(bottom);

  LangForm = new TLangForm(this, langMgr);
  LangForm->setObjectName(QStringLiteral("LangForm"));
  // The language's Caption replaces the built-in title only when it is non-empty; an empty or
  // missing value keeps "Suggestion".
  const QString caption = LangForm->ReadFormValue(QStringLiteral("Caption"), QString());
  if (!caption.isEmpty()) setWindowTitle(caption);

  connect(BtnAdd, &QPushButton::clicked, this, &TFSuggestionDlg::BtnAddClick);
  connect(BtnClear, &QPushButton::clicked, this, &TFSuggestionDlg::BtnClearClick);
  connect(BtnSubmit, &QPushButton::clicked, this, &TFSuggestionDlg::BtnSubmitClick);

  // Without a configured server, sender and recipient the button stays off, and BtnSubmitClick
  // checks Enabled() again, so calling the handler directly sends nothing either.
  if (!settings_.Enabled()) {
    BtnSubmit->setEnabled(false);
    lblMsg->setText(Msg(QStringLiteral("Suggestion_NotConfigured"),
                        "Sending is not set up: the mail server and addresses are missing in the settings."));
  }
}

// Language text for key, or the UTF-8 fallback when the language has none, so the label never
// comes out blank.
QString TFSuggestionDlg::Msg(const QString& key, const char* fallback) const {
  const QString text = LangForm->GetMsg(key);
  return text.isEmpty() ? QString::fromUtf8(fallback) : text;
}

void TFSuggestionDlg::BtnAddClick() {
  // Adds each chosen path unless the list already holds exactly the same text, so picking a file
  // twice lists it once.
  auto add = [this](const QStringList& chosen) {
    for (const QString& f : chosen)
      if (lstAttachment->findItems(f, Qt::MatchExactly).isEmpty()) lstAttachment->addItem(f);
  };
  // A set OnAskFiles replaces the file dialog and receives add to call with the chosen paths.
  if (OnAskFiles) {
    OnAskFiles(add);
    return;
  }
  // open() returns at once; the dialog deletes itself on close and calls add only when files were
  // chosen, through a connection that ends with this dialog.
  auto* dlg = new QFileDialog(this, QString(), QString(), QStringLiteral("*.*"));
  dlg->setAttribute(Qt::WA_DeleteOnClose);
  dlg->setFileMode(QFileDialog::ExistingFiles);
  connect(dlg, &QFileDialog::filesSelected, this, add);
  dlg->open();
}

void TFSuggestionDlg::BtnClearClick() { lstAttachment->clear(); }

void TFSuggestionDlg::BtnSubmitClick() {
  // A click while a send runs, or a call without configured mail settings, does nothing.
  if (sending_ || !settings_.Enabled()) return;
  // The contact is checked before the suggestion; the first field that is empty or only whitespace
  // gets the message and the focus, and nothing is sent.
  for (QWidget* field : std::initializer_list<QWidget*>{edtContact, memSuggestion}) {
    const bool empty = field == edtContact ? edtContact->text().trimmed().isEmpty()
                                           : memSuggestion->toPlainText().trimmed().isEmpty();
    if (empty) {
      // The template's %s is replaced by the field's label; without a language text the built-in
      // template is used.
      QString text = LangForm->GetMsg(QStringLiteral("Msg_Empty"), 1);
      if (text.isEmpty()) text = QStringLiteral("%s must not be empty!");
      vz::ShowDlgMessage(OnShowMessage, this, text.replace(QLatin1String("%s"), vz::FieldLabel(this, field)));
      field->setFocus();
      return;
    }
  }
  std::vector<std::string> files;
  for (int i = 0; i < lstAttachment->count(); ++i) files.push_back(lstAttachment->item(i)->text().toStdString());
  sending_ = true;
  BtnSubmit->setEnabled(false);
  lblMsg->setText(Msg(QStringLiteral("Suggestion_Sending"), "Sending ..."));
  // Everything the worker needs is copied into the lambda, so it reads no widget; the QPointer
  // tells the result whether the dialog still exists.
  QPointer<TFSuggestionDlg> self(this);
  QThreadPool::globalInstance()->start([self, settings = settings_, title = appTitle_.toStdString(),
                                        contact = edtContact->text().toStdString(),
                                        text = memSuggestion->toPlainText().toStdString(), files] {
    std::string message, failed, error;
    bool ok = false;
    // Building reads the attachments; only a built message is sent, and on either attachment
    // failure ok stays false with error naming the file.
    switch (vz::BuildSuggestionMail(settings, title, contact, text, files, vz::MailBoundary(), vz::MailDateNow(),
                                    message, &failed)) {
      case vz::TMailBuild::Ok:
        ok = vz::SendMail(settings, message, &error);
        break;
      case vz::TMailBuild::AttachmentTooLarge:
        error = "attachment too large: " + failed;
        break;
      case vz::TMailBuild::AttachmentUnreadable:
        error = "attachment cannot be read: " + failed;
        break;
    }
    // Queued on the application object, so the lambda runs on the GUI thread; self is null there
    // when the dialog was destroyed meanwhile, and the result is dropped.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self, ok, detail = QString::fromStdString(error)] {
          if (self) self->Sent(ok, detail);
        },
        Qt::QueuedConnection);
  });
}

// Runs on the GUI thread after each submit and frees the button for a new try either way. On
// failure a detail is appended in parentheses: "attachment cannot be read: a.log" becomes "
// (attachment cannot be read: a.log)" after the SendFail text.
void TFSuggestionDlg::Sent(bool ok, const QString& detail) {
  sending_ = false;
  BtnSubmit->setEnabled(true);
  QString text = LangForm->GetMsg(ok ? QStringLiteral("SendSucceed") : QStringLiteral("SendFail"));
  if (!ok && !detail.isEmpty()) text += QLatin1Char(' ') + QStringLiteral("(") + detail + QStringLiteral(")");
  lblMsg->setText(text);
}
