/*
 * Builds the login form and checks the entered credentials. The constructor lays out a banner with
 * the logo and product name, the user name and password fields, an auto-login box and a language
 * label. It then hands pmLanguage to LangForm and loads the language, which calls
 * LangFormLanguageChange. An event filter makes the language label act as a link that pops up the
 * menu with the current language checked. BtnOKClick asks OnCheckUserEvent and, on success, keeps
 * the user's group and authority and accepts the dialog.
 */
#include "LoginDlg.h"

#include <QAction>
#include <QCheckBox>
#include <QEvent>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "AppPaths.h"
#include "LangForm.h"
#include "LangMgr.h"
#include "Utf8Validator.h"

namespace {

// Taller logos are scaled down to this height; shorter ones are shown at their own size.
constexpr int kLogoHeight = 48;  // pixels of the banner's logo

}  // namespace

TFLoginDlg::TFLoginDlg(QWidget* parent, TLangMgr* langMgr)
    : QDialog(parent), langMgr_(langMgr ? langMgr : &LangMgr()) {
  setWindowTitle(QStringLiteral("Login"));
  BuildLayout();
  LoadLogo(QString::fromStdString(vz::AppFolder()) + QStringLiteral("Image/ImgLogo.png"));

  LangForm = new TLangForm(this, langMgr_);
  LangForm->setObjectName(QStringLiteral("LangForm"));
  LangForm->SetPopupMenu(pmLanguage);
  LangForm->OnLanguageChange = [this](QObject* sender, const QString& language) {
    LangFormLanguageChange(sender, language);
  };
  // The event was not assigned while the component loaded the language.
  LangForm->LoadLanguage();

  connect(BtnOK, &QPushButton::clicked, this, &TFLoginDlg::BtnOKClick);
  connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TFLoginDlg::BuildLayout() {
  auto* banner = new QFrame(this);
  banner->setAutoFillBackground(true);
  banner->setBackgroundRole(QPalette::Base);
  banner->setFrameShape(QFrame::NoFrame);
  ImgLogo = new QLabel(banner);
  ImgLogo->setObjectName(QStringLiteral("ImgLogo"));
  txtSoftwareName = new QLabel(QStringLiteral("vzSurveillance"), banner);
  txtSoftwareName->setObjectName(QStringLiteral("txtSoftwareName"));
  txtSoftwareName->setWordWrap(false);
  auto* bannerRow = new QHBoxLayout(banner);
  bannerRow->setContentsMargins(20, 12, 20, 12);
  bannerRow->setSpacing(10);
  bannerRow->addWidget(ImgLogo);
  bannerRow->addWidget(txtSoftwareName, 1);

  EdtUserName = new QLineEdit(this);
  EdtUserName->setObjectName(QStringLiteral("EdtUserName"));
  EdtPassword = new QLineEdit(this);
  EdtPassword->setObjectName(QStringLiteral("EdtPassword"));
  for (QLineEdit* edit : {EdtUserName, EdtPassword}) {
    // Both fields refuse text longer than kFieldBytes UTF-8 bytes.
    vz::LimitUtf8Bytes(edit, kFieldBytes);
    edit->setMinimumWidth(200);
  }
  vz::MaskPassword(EdtPassword);
  auto* lblUserName = new QLabel(QStringLiteral("User name:"), this);
  lblUserName->setBuddy(EdtUserName);
  auto* lblPassword = new QLabel(QStringLiteral("Password:"), this);
  lblPassword->setBuddy(EdtPassword);

  chkAutoLogin = new QCheckBox(QStringLiteral("Auto Login"), this);
  chkAutoLogin->setObjectName(QStringLiteral("chkAutoLogin"));
  LblLanguage = new QLabel(QStringLiteral("Language"), this);
  LblLanguage->setObjectName(QStringLiteral("LblLanguage"));
  LblLanguage->setCursor(Qt::PointingHandCursor);
  // The dialog filters the label's events to give it the hover and click behaviour a plain QLabel
  // lacks.
  LblLanguage->installEventFilter(this);
  pmLanguage = new QMenu(this);
  pmLanguage->setObjectName(QStringLiteral("pmLanguage"));

  BtnOK = new QPushButton(QStringLiteral("OK"), this);
  BtnOK->setObjectName(QStringLiteral("BtnOK"));
  BtnOK->setDefault(true);
  BtnCancel = new QPushButton(QStringLiteral("Cancel"), this);
  BtnCancel->setObjectName(QStringLiteral("BtnCancel"));

  auto* fields = new QGridLayout;
  fields->setContentsMargins(20, 4, 20, 0);
  fields->setHorizontalSpacing(10);
  fields->addWidget(lblUserName, 0, 0, Qt::AlignRight);
  fields->addWidget(EdtUserName, 0, 1);
  fields->addWidget(lblPassword, 1, 0, Qt::AlignRight);
  fields->addWidget(EdtPassword, 1, 1);
  auto* options = new QHBoxLayout;
  options->addWidget(chkAutoLogin);
  options->addStretch(1);
  options->addWidget(LblLanguage);
  fields->addLayout(options, 2, 1);

  auto* buttons = new QHBoxLayout;
  buttons->setContentsMargins(20, 0, 20, 0);
  buttons->addStretch(1);
  buttons->addWidget(BtnOK);
  buttons->addWidget(BtnCancel);

  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 14);
  root->setSpacing(12);
  root->addWidget(banner);
  root->addLayout(fields);
  root->addLayout(buttons);
  // The dialog takes the layout's size and cannot be resized; 360 pixels is its narrowest width.
  root->setSizeConstraint(QLayout::SetFixedSize);
  setMinimumWidth(360);
}

bool TFLoginDlg::LoadLogo(const QString& path) {
  QPixmap logo;
  // A missing file, an unreadable image or an empty pixmap each leave the logo blank and return
  // false.
  if (!QFileInfo(path).isFile() || !logo.load(path) || logo.isNull()) {
    ImgLogo->clear();
    return false;
  }
  // Scaling keeps the aspect ratio: a 200x96 image becomes 100x48.
  if (logo.height() > kLogoHeight) logo = logo.scaledToHeight(kLogoHeight, Qt::SmoothTransformation);
  ImgLogo->setPixmap(logo);
  return true;
}

QString TFLoginDlg::UserName() const { return EdtUserName->text(); }
// Goes through vz::SetLimitedText because the fields carry a byte limit.
void TFLoginDlg::SetUserName(const QString& value) { vz::SetLimitedText(EdtUserName, value); }
QString TFLoginDlg::Password() const { return EdtPassword->text(); }
void TFLoginDlg::SetPassword(const QString& value) { vz::SetLimitedText(EdtPassword, value); }

void TFLoginDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

void TFLoginDlg::FormShow() {
  // Focus goes to the first empty field; when both are filled, the default focus is left alone.
  if (UserName().isEmpty()) {
    EdtUserName->setFocus();
  } else if (Password().isEmpty()) {
    EdtPassword->setFocus();
  }
}

void TFLoginDlg::BtnOKClick() {
  // Without a check the button does nothing itself: a caller may connect it
  // to accept() as a plain OK.
  if (!OnCheckUserEvent) return;
  int32_t group = 0;
  int32_t authority = 0;
  // group and authority are written only by the check; on failure they are discarded, and the
  // stored values keep their old ones.
  if (OnCheckUserEvent(UserName(), Password(), group, authority)) {
    userGroup_ = group;
    authority_ = authority;
    accept();
    return;
  }
  // After a failed check the user name gets focus, and the error is shown without blocking,
  // through OnShowMessage when it is set.
  EdtUserName->setFocus();
  vz::ShowDlgMessage(OnShowMessage, this, LangForm->GetMsg(QStringLiteral("Error_InputError"), 1));
}

void TFLoginDlg::LblLanguageClick() {
  const TLangItem* current = langMgr_->CurrentItem();
  const QString currentName = current ? QString::fromStdString(current->LangName) : QString();
  const QList<QAction*> items = pmLanguage->actions();
  for (QAction* item : items) {
    item->setCheckable(true);
    QString caption = item->text();
    // Menu captions escape an ampersand as "&&"; undoing this lets a name such as "A&B" match the
    // language name.
    caption.replace(QLatin1String("&&"), QLatin1String("&"));
    // With no current language, or a blank name, no entry is checked.
    item->setChecked(!currentName.isEmpty() && caption == currentName);
  }
  // Pops up just below the label's bottom-left corner.
  pmLanguage->popup(LblLanguage->mapToGlobal(QPoint(0, LblLanguage->height())));
}

void TFLoginDlg::LblLanguageMouseEnter() {
  QPalette palette = LblLanguage->palette();
  palette.setColor(QPalette::WindowText, Qt::red);
  LblLanguage->setPalette(palette);
  QFont font = LblLanguage->font();
  font.setUnderline(true);
  LblLanguage->setFont(font);
}

void TFLoginDlg::LblLanguageMouseLeave() {
  QPalette palette = LblLanguage->palette();
  // The colour is restored from the dialog's own palette and all font styles are reset, which
  // undoes the hover look.
  palette.setColor(QPalette::WindowText, this->palette().color(QPalette::WindowText));
  LblLanguage->setPalette(palette);
  QFont font = LblLanguage->font();
  font.setUnderline(false);
  font.setBold(false);
  font.setItalic(false);
  font.setStrikeOut(false);
  LblLanguage->setFont(font);
}

bool TFLoginDlg::eventFilter(QObject* watched, QEvent* event) {
  if (watched == LblLanguage) {
    switch (event->type()) {
      case QEvent::Enter:
        LblLanguageMouseEnter();
        break;
      case QEvent::Leave:
        LblLanguageMouseLeave();
        break;
      case QEvent::MouseButtonRelease:
        LblLanguageClick();
        // The release is consumed, so the label does nothing else with it; Enter and Leave go on
        // to the default filter.
        return true;
      default:
        break;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void TFLoginDlg::LangFormLanguageChange(QObject* /*sender*/, const QString& language) {
  QFont font = txtSoftwareName->font();
  // Languages cn and tw get a 16-point name, others 12 points; the name is always bold.
  font.setPointSize(language == QLatin1String("cn") || language == QLatin1String("tw") ? 16 : 12);
  font.setBold(true);
  txtSoftwareName->setFont(font);
  // The product name is read from the about dialog's section; an empty value keeps the current
  // text.
  const QString title = LangForm->ReadValue(QStringLiteral("TFAboutDlg"), QStringLiteral("txtSoftwareName.Caption"));
  if (!title.isEmpty()) txtSoftwareName->setText(title);
}
