#include "DlgMessage.h"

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

}  // namespace vz
