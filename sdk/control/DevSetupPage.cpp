/*
 * Adds named labels, edits, combo boxes, check boxes and buttons to a page's grid, and supplies
 * the checks and field transfers that apply handlers use before sending. A failed check reports on
 * the dialog's message line or in a box and puts focus on the offending edit. RunApply hands the
 * job to the dialog's exchange worker and reloads the page only after the device accepted it.
 */
#include "DevSetupPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <string>

#include "DevSetupRules.h"
#include "SdkLang.h"
#include "class_FDevSetupDlg.h"
#include "vz_fields.h"

namespace vzsdk {

TDevSetupPage::TDevSetupPage(TFDevSetupDlg& dlg, const char* name) : QWidget(nullptr), dlg_(dlg) {
  setObjectName(QLatin1String(name));
  grid_ = new QGridLayout(this);
  grid_->setContentsMargins(8, 8, 8, 8);
  grid_->setHorizontalSpacing(8);
  grid_->setVerticalSpacing(4);
}

QLabel* TDevSetupPage::AddLabel(const char* name, const QString& text, int row, int col) {
  auto* l = new QLabel(text, this);
  l->setObjectName(QLatin1String(name));
  grid_->addWidget(l, row, col);
  return l;
}

QLineEdit* TDevSetupPage::AddEdit(const char* name, const char* label, const QString& text, int row,
                                  int maxLength, int col) {
  // The label sits in the given column and the edit in the next one; the buddy lets the label's
  // shortcut focus the edit.
  QLabel* l = AddLabel(label, text, row, col);
  auto* e = new QLineEdit(this);
  e->setObjectName(QLatin1String(name));
  e->setMaxLength(maxLength);
  l->setBuddy(e);
  grid_->addWidget(e, row, col + 1);
  return e;
}

QComboBox* TDevSetupPage::AddCombo(const char* name, const char* label, const QString& text, int row, int col) {
  QLabel* l = AddLabel(label, text, row, col);
  auto* c = new QComboBox(this);
  c->setObjectName(QLatin1String(name));
  l->setBuddy(c);
  grid_->addWidget(c, row, col + 1);
  return c;
}

QCheckBox* TDevSetupPage::AddCheck(const char* name, const QString& text, int row, int col) {
  auto* c = new QCheckBox(text, this);
  c->setObjectName(QLatin1String(name));
  // The box spans two columns so that it lines up under a label and its field.
  grid_->addWidget(c, row, col, 1, 2);
  return c;
}

QPushButton* TDevSetupPage::AddButton(const char* name, const QString& text, int row, int col) {
  auto* b = new QPushButton(text, this);
  b->setObjectName(QLatin1String(name));
  grid_->addWidget(b, row, col);
  return b;
}

QPushButton* TDevSetupPage::AddApply(const char* name) {
  // The stretch on the first free row pushes the button, placed one row lower in column 3, to the
  // bottom of the page.
  const int row = grid_->rowCount();
  grid_->setRowStretch(row, 1);
  auto* b = new QPushButton(QStringLiteral("Apply"), this);
  b->setObjectName(QLatin1String(name));
  grid_->addWidget(b, row + 1, 3, Qt::AlignRight);
  return b;
}

QString TDevSetupPage::LabelText(const char* label) const {
  // The label is found by object name, so its current translated caption is used; without such a
  // label the name itself is shown. A trailing colon is dropped so the message reads "<label> must
  // not be empty!".
  const auto* l = findChild<QLabel*>(QLatin1String(label));
  QString t = l != nullptr ? l->text() : QString::fromLatin1(label);
  if (t.endsWith(QLatin1Char(':'))) t.chop(1);
  return t;
}

bool TDevSetupPage::Required(QLineEdit* edit, const char* label) {
  if (!TrimText(edit->text().toStdString()).empty()) return true;
  dlg_.ShowMsg(SdkFormat(dlg_.Text("Msg_Required", QStringLiteral("%s must not be empty!")), LabelText(label)));
  edit->setFocus();
  return false;
}

bool TDevSetupPage::RequiredBox(QLineEdit* edit, const char* label) {
  if (!TrimText(edit->text().toStdString()).empty()) return true;
  dlg_.ShowBox(SdkFormat(dlg_.Text("Msg_Required", QStringLiteral("%s must not be empty!")), LabelText(label)));
  edit->setFocus();
  return false;
}

bool TDevSetupPage::StoreText(char* field, std::size_t size, QLineEdit* edit) {
  const std::string text = edit->text().toStdString();
  // The limit passed is size - 1 bytes of the UTF-8 text, so a char[16] field takes at most 15
  // bytes.
  if (vz::FieldStore(field, size, text, size - 1)) return true;
  dlg_.ShowMsg(dlg_.Text("Msg_TooLong", QStringLiteral("The text is too long for this field.")));
  edit->setFocus();
  edit->selectAll();
  return false;
}

QString TDevSetupPage::ShownText(const char* field, std::size_t size) {
  return QString::fromStdString(vz::FieldText(field, size));
}

void TDevSetupPage::RunApply(QAbstractButton* button, TDevSetupApplyJob job) {
  dlg_.Exchange(std::move(job), [this, button](bool ok) {
    dlg_.ReportApply(button, ok);
    // A refused set keeps what the user typed on the page, to apply again.
    if (ok) LoadPage();
  });
}

}  // namespace vzsdk
