/*
 * Builds the About dialog: a header with a 64×64 logo and the product name, a two-column grid of
 * version captions and selectable values, and a right-aligned Close button. The layout fixes the
 * dialog's size to its contents. The constructor sets the language callback and then calls
 * LoadLanguage. The callback retitles the window and builds the two SDK captions from the
 * program's captions, so those two labels start empty. SetVersions and SetLogo fill the values
 * afterwards and can be called again to replace them.
 */
#include "AboutDlg.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "LangForm.h"

TFAboutDlg::TFAboutDlg(QWidget* parent, TLangMgr* langMgr) : QDialog(parent) {
  setWindowTitle(QStringLiteral("About"));
  // Each label is a child of the dialog, so Qt deletes it with the dialog. Its object name equals
  // the member it is stored in.
  auto label = [this](const char* name, const char* text) {
    auto* l = new QLabel(QString::fromLatin1(text), this);
    l->setObjectName(QString::fromLatin1(name));
    return l;
  };
  ImgLogo = label("ImgLogo", "");
  ImgLogo->setFixedSize(64, 64);
  ImgLogo->setAlignment(Qt::AlignCenter);
  txtSoftwareName = label("txtSoftwareName", "vzSurveillance");
  QFont big = txtSoftwareName->font();
  big.setBold(true);
  // The name is shown four points above the default size, e.g. a 9 pt font becomes 13 pt.
  big.setPointSize(big.pointSize() + 4);
  txtSoftwareName->setFont(big);
  lblSoftVersion = label("lblSoftVersion", "Product version:");
  txtSoftVersion = label("txtSoftVersion", "");
  lblFileVersion = label("lblFileVersion", "File version:");
  txtFileVersion = label("txtFileVersion", "");
  lblSDKSoftVersion = label("lblSDKSoftVersion", "");
  txtSDKSoftVersion = label("txtSDKSoftVersion", "");
  lblSDKFileVersion = label("lblSDKFileVersion", "");
  txtSDKFileVersion = label("txtSDKFileVersion", "");
  // Only the value labels take mouse selection, so a version string can be copied while the
  // captions stay plain.
  for (QLabel* t : {txtSoftVersion, txtFileVersion, txtSDKSoftVersion, txtSDKFileVersion})
    t->setTextInteractionFlags(Qt::TextSelectableByMouse);

  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(12);
  // Each pair becomes one grid row in array order: the caption is right-aligned in column 0 and
  // the value sits in column 1.
  const std::pair<QLabel*, QLabel*> rows[] = {{lblSoftVersion, txtSoftVersion},
                                              {lblFileVersion, txtFileVersion},
                                              {lblSDKSoftVersion, txtSDKSoftVersion},
                                              {lblSDKFileVersion, txtSDKFileVersion}};
  int r = 0;
  for (const auto& [caption, value] : rows) {
    grid->addWidget(caption, r, 0, Qt::AlignRight);
    grid->addWidget(value, r, 1);
    ++r;
  }
  auto* head = new QHBoxLayout;
  head->addWidget(ImgLogo);
  // Stretch 1 gives the name all the spare width beside the fixed-size logo.
  head->addWidget(txtSoftwareName, 1);

  BtnClose = new QPushButton(QStringLiteral("Close"), this);
  BtnClose->setObjectName(QStringLiteral("BtnClose"));
  BtnClose->setDefault(true);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(BtnClose);

  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(20, 16, 20, 14);
  root->setSpacing(14);
  root->addLayout(head);
  root->addLayout(grid);
  root->addLayout(buttons);
  // With SetFixedSize the dialog always takes the layout's size hint. It resizes itself when
  // translated captions or version strings change length, and the user cannot resize it.
  root->setSizeConstraint(QLayout::SetFixedSize);

  // Escape closes a QDialog already; BtnClose does the same.
  connect(BtnClose, &QPushButton::clicked, this, &QDialog::reject);

  // The callback is assigned before LoadLanguage so it is in place for the first load.
  LangForm = new TLangForm(this, langMgr);
  LangForm->setObjectName(QStringLiteral("LangForm"));
  LangForm->OnLanguageChange = [this](QObject*, const QString&) { LangFormLanguageChange(); };
  LangForm->LoadLanguage();
}

// The SDK's labels are the program's labels with "SDK " in front.
void TFAboutDlg::LangFormLanguageChange() {
  // An empty caption keeps the current title, "About" at first.
  const QString caption = LangForm->ReadFormValue(QStringLiteral("Caption"), QString());
  if (!caption.isEmpty()) setWindowTitle(caption);
  // Reads the program captions as they are now, so it must run after they have their translated
  // text, e.g. "File version:" becomes "SDK File version:".
  lblSDKSoftVersion->setText(QStringLiteral("SDK ") + lblSoftVersion->text());
  lblSDKFileVersion->setText(QStringLiteral("SDK ") + lblFileVersion->text());
}

void TFAboutDlg::SetVersions(const vz::TAboutVersions& versions) {
  txtSoftVersion->setText(QString::fromStdString(versions.SoftVersion));
  txtFileVersion->setText(QString::fromStdString(versions.FileVersion));
  txtSDKSoftVersion->setText(QString::fromStdString(versions.SDKSoftVersion));
  txtSDKFileVersion->setText(QString::fromStdString(versions.SDKFileVersion));
  // The tooltip on the SDK product version shows SDKPath, replacing any earlier one.
  txtSDKSoftVersion->setToolTip(QString::fromStdString(versions.SDKPath));
}

void TFAboutDlg::SetLogo(const QPixmap& logo) {
  // A null pixmap is set unscaled, which empties the label. Any other pixmap is fitted into the
  // label's 64×64 with its aspect ratio kept, e.g. 128×96 becomes 64×48.
  ImgLogo->setPixmap(logo.isNull() ? logo : logo.scaled(ImgLogo->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
  // Hiding the label for a null logo leaves only the name in the header row.
  ImgLogo->setVisible(!logo.isNull());
}
