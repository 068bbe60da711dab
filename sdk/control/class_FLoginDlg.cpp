/*
 * Builds the login dialog in a grid: user-name and password fields limited to kMaxTextLength
 * characters, a stream combo, and OK/Cancel. A language form loads the texts. FormLanguageChange
 * refills the title and the stream items from it, at construction and at every language change,
 * and keeps the chosen stream where the new list still has it. When shown, the dialog centres
 * itself on the primary screen and focuses the first empty field. OK accepts only when both
 * trimmed fields are non-empty; Cancel rejects.
 */
#include "class_FLoginDlg.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

#include "LangForm.h"
#include "SdkLang.h"

namespace vzsdk {

TFLoginDlg::TFLoginDlg(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FLoginDlg"));
  LblUserName = new QLabel(tr("User Name"), this);
  LblUserName->setObjectName(QStringLiteral("LblUserName"));
  EdtUserName = new QLineEdit(this);
  EdtUserName->setObjectName(QStringLiteral("EdtUserName"));
  // The 20-character limit applies to typing. The setters below also cut their input with left()
  // to the same length.
  EdtUserName->setMaxLength(kMaxTextLength);
  LblPassword = new QLabel(tr("Password"), this);
  LblPassword->setObjectName(QStringLiteral("LblPassword"));
  EdtPassword = new QLineEdit(this);
  EdtPassword->setObjectName(QStringLiteral("EdtPassword"));
  EdtPassword->setMaxLength(kMaxTextLength);
  EdtPassword->setEchoMode(QLineEdit::Password);
  LblStreamType = new QLabel(tr("Stream"), this);
  LblStreamType->setObjectName(QStringLiteral("LblStreamType"));
  cmbStreamType = new QComboBox(this);
  cmbStreamType->setObjectName(QStringLiteral("cmbStreamType"));
  BtnOK = new QPushButton(tr("OK"), this);
  BtnOK->setObjectName(QStringLiteral("BtnOK"));
  BtnOK->setDefault(true);
  BtnCancel = new QPushButton(tr("Cancel"), this);
  BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
  // Buddies let a label's mnemonic, if its translated text has one, move focus to its field.
  LblUserName->setBuddy(EdtUserName);
  LblPassword->setBuddy(EdtPassword);

  auto* grid = new QGridLayout(this);
  grid->addWidget(LblUserName, 0, 0);
  grid->addWidget(EdtUserName, 0, 1);
  grid->addWidget(LblPassword, 1, 0);
  grid->addWidget(EdtPassword, 1, 1);
  grid->addWidget(LblStreamType, 2, 0);
  grid->addWidget(cmbStreamType, 2, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(BtnOK);
  buttons->addWidget(BtnCancel);
  grid->addLayout(buttons, 3, 0, 1, 2);

  connect(BtnOK, &QPushButton::clicked, this, &TFLoginDlg::BtnOKClick);
  connect(BtnCancel, &QPushButton::clicked, this, &TFLoginDlg::BtnCancelClick);

  lang_ = new TLangForm(this, &SdkLangMgr());
  // The handler ignores its arguments and rereads every text.
  lang_->OnLanguageChange = [this](QObject*, const QString&) { FormLanguageChange(); };
  lang_->LoadLanguage();
  // The direct call makes sure the title is set and the combo has items right after construction.
  FormLanguageChange();
}

void TFLoginDlg::FormLanguageChange() {
  setWindowTitle(lang_->ReadFormValue(QStringLiteral("Caption"), QStringLiteral("Login")));
  // The items come as one slash-separated string. The default gives Auto, Main Stream and Sub
  // Stream at indexes 0, 1 and 2, the values StreamType returns.
  const QString items =
      lang_->ReadFormValue(QStringLiteral("cmbStreamType.Text"), QStringLiteral("Auto/Main Stream/Sub Stream"));
  // The index is saved before clear(). With Main Stream chosen, was is 1 and is restored if the
  // new list has at least two items; otherwise item 0 is chosen.
  const int was = cmbStreamType->currentIndex();
  cmbStreamType->clear();
  cmbStreamType->addItems(items.split(QLatin1Char('/')));
  cmbStreamType->setCurrentIndex(was >= 0 && was < cmbStreamType->count() ? was : 0);
}

QString TFLoginDlg::UserName() const { return EdtUserName->text(); }
void TFLoginDlg::SetUserName(const QString& name) { EdtUserName->setText(name.left(kMaxTextLength)); }
QString TFLoginDlg::Password() const { return EdtPassword->text(); }
void TFLoginDlg::SetPassword(const QString& password) { EdtPassword->setText(password.left(kMaxTextLength)); }
// -1, the index of an empty combo, is read as 0, automatic.
int TFLoginDlg::StreamType() const { return cmbStreamType->currentIndex() < 0 ? 0 : cmbStreamType->currentIndex(); }

void TFLoginDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // With no primary screen the dialog keeps its position.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect r = frameGeometry();
    r.moveCenter(screen->availableGeometry().center());
    move(r.topLeft());
  }
  // Focus goes to the first empty field. When both are filled, the default focus stays.
  if (EdtUserName->text().isEmpty()) {
    EdtUserName->setFocus();
  } else if (EdtPassword->text().isEmpty()) {
    EdtPassword->setFocus();
  }
}

void TFLoginDlg::BtnOKClick() {
  // Example: user name "  " with password "x" is refused, and the dialog simply stays open with no
  // message.
  if (EdtUserName->text().trimmed().isEmpty() || EdtPassword->text().trimmed().isEmpty()) return;
  accept();
}

void TFLoginDlg::BtnCancelClick() { reject(); }

}  // namespace vzsdk
