/*
 * Builds the local-settings dialog: three grid rows of label, read-only field and button, plus an
 * OK/Cancel row. The caller fills it with SetValues and reads RecordFolder, SnapshotFolder and
 * DDrawMode after it closes. The combo index is the mode itself, and any mode other than 1 is
 * shown and read as 0. Each browse button runs Browse. Browse asks for a folder through AskFolder
 * when it is set, otherwise through the system folder dialog, and stores the answer with a
 * trailing slash.
 */
#include "class_FLocalSetupDlg.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "LangForm.h"
#include "SdkLang.h"

namespace vzsdk {

TFLocalSetupDlg::TFLocalSetupDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Local Setup"));
  setWindowIcon(QApplication::windowIcon());  // the host program's icon
  // Each label and button gets an objectName equal to its member name.
  auto makeLabel = [this](const char* name, const char* text) {
    auto* l = new QLabel(QString::fromLatin1(text), this);
    l->setObjectName(QString::fromLatin1(name));
    return l;
  };
  auto makeButton = [this](const char* name, const char* text) {
    auto* b = new QPushButton(QString::fromLatin1(text), this);
    b->setObjectName(QString::fromLatin1(name));
    return b;
  };
  LblPathRec = makeLabel("LblPathRec", "Record Path");
  edtPathRec = new QLineEdit(this);
  edtPathRec->setObjectName(QStringLiteral("edtPathRec"));
  edtPathRec->setReadOnly(true);
  BtnPathRec = makeButton("BtnPathRec", "...");
  LblPathSnapshot = makeLabel("LblPathSnapshot", "Snapshot Path");
  edtPathSnapshot = new QLineEdit(this);
  edtPathSnapshot->setObjectName(QStringLiteral("edtPathSnapshot"));
  edtPathSnapshot->setReadOnly(true);
  BtnPathSnapshot = makeButton("BtnPathSnapshot", "...");
  LblDDrawMode = makeLabel("LblDDrawMode", "DirectDraw Mode");
  cbDDrawMode = new QComboBox(this);
  cbDDrawMode->setObjectName(QStringLiteral("cbDDrawMode"));
  // Item 0 shows "1" and item 1 shows "2". The index, not the shown text, is the mode value.
  cbDDrawMode->addItems({QStringLiteral("1"), QStringLiteral("2")});
  BtnOK = makeButton("BtnOK", "OK");
  BtnOK->setDefault(true);
  BtnCancel = makeButton("BtnCancel", "Cancel");
  // This minimum width widens grid column 1, which the snapshot edit and the combo share.
  edtPathRec->setMinimumWidth(280);

  auto* g = new QGridLayout(this);
  g->addWidget(LblPathRec, 0, 0);
  g->addWidget(edtPathRec, 0, 1);
  g->addWidget(BtnPathRec, 0, 2);
  g->addWidget(LblPathSnapshot, 1, 0);
  g->addWidget(edtPathSnapshot, 1, 1);
  g->addWidget(BtnPathSnapshot, 1, 2);
  g->addWidget(LblDDrawMode, 2, 0);
  g->addWidget(cbDDrawMode, 2, 1);
  auto* row = new QHBoxLayout;
  row->addStretch();
  row->addWidget(BtnOK);
  row->addWidget(BtnCancel);
  g->addLayout(row, 3, 0, 1, 3);

  connect(BtnPathRec, &QPushButton::clicked, this, &TFLocalSetupDlg::BtnPathRecClick);
  connect(BtnPathSnapshot, &QPushButton::clicked, this, &TFLocalSetupDlg::BtnPathSnapshotClick);
  connect(BtnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
  lang_ = new TLangForm(this, &SdkLangMgr());
}

void TFLocalSetupDlg::SetValues(const QString& recordFolder, const QString& snapshotFolder, int ddrawMode) {
  edtPathRec->setText(recordFolder);
  edtPathSnapshot->setText(snapshotFolder);
  // Example: ddrawMode 1 selects item 1, while 0, 2 or -1 all select item 0.
  cbDDrawMode->setCurrentIndex(ddrawMode == 1 ? 1 : 0);
}

QString TFLocalSetupDlg::RecordFolder() const { return edtPathRec->text(); }
QString TFLocalSetupDlg::SnapshotFolder() const { return edtPathSnapshot->text(); }
// Maps any index other than 1 to mode 0, so the result is always 0 or 1.
int TFLocalSetupDlg::DDrawMode() const { return cbDDrawMode->currentIndex() == 1 ? 1 : 0; }

void TFLocalSetupDlg::Browse(QLineEdit* edit, const QLabel* label) {
  // Both paths get the label's text as title and the field's current text as start folder.
  // AskFolder, when set, is used instead of the modal dialog.
  const QString chosen = AskFolder ? AskFolder(label->text(), edit->text())
                                   : QFileDialog::getExistingDirectory(this, label->text(), edit->text());
  // An empty answer counts as Cancel and leaves the field unchanged.
  if (chosen.isEmpty()) return;
  // Example: "C:/rec" becomes "C:/rec/", while "C:/rec/" is kept as is. Only a forward slash
  // counts as the ending.
  edit->setText(chosen.endsWith(QLatin1Char('/')) ? chosen : chosen + QLatin1Char('/'));
}

void TFLocalSetupDlg::BtnPathRecClick() { Browse(edtPathRec, LblPathRec); }
void TFLocalSetupDlg::BtnPathSnapshotClick() { Browse(edtPathSnapshot, LblPathSnapshot); }

}  // namespace vzsdk
