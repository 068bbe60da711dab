/*
 * Sends dialog messages either to a caller's hook or to an information box that deletes itself and
 * opens without blocking, and finds a field's display name from its buddy label.
 */
#include "DlgMessage.h"

#include <QLabel>
#include <QMessageBox>
#include <QWidget>

namespace vz {

void ShowDlgMessage(const TShowMessage& hook, QWidget* parent, const QString& text) {
  if (hook) {
    hook(text);
    return;
  }
  auto* box = new QMessageBox(QMessageBox::Information, parent ? parent->window()->windowTitle() : QString(), text,
                              QMessageBox::Ok, parent);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
  box->open();
}

QString FieldLabel(const QWidget* form, const QWidget* field) {
  for (const QLabel* label : form->findChildren<QLabel*>()) {
    if (label->buddy() != field) continue;
    QString text = label->text();
    text.remove(QLatin1Char('&'));
    // Strips trailing ASCII colons, full-width colons and spaces in any mix: "&Name: " becomes
    // "Name".
    while (text.endsWith(QLatin1Char(':')) || text.endsWith(QChar(0xFF1A)) || text.endsWith(QLatin1Char(' '))) {
      text.chop(1);
    }
    return text;
  }
  return field->objectName();
}

}  // namespace vz
