/*
 * Asks before quitting in a non-blocking question box, and on OK sets the app's closing flags and
 * ends the event loop.
 */
#include "AppQuit.h"

#include <QApplication>
#include <QMessageBox>

#include "AppLang.h"
#include "class_App.h"

namespace {
constexpr const char* kBoxName = "MsgQuit";
}

void ConfirmQuit(TApp& app) {
  app.Closing = true;
  app.StopCompanion = true;
  QApplication::exit(0);
}

void AskQuit(TApp& app, QWidget* parent) {
  // The object name lets a second close request find the open box among parent's children and
  // return, so one box at a time is shown per parent.
  if (parent && parent->findChild<QMessageBox*>(kBoxName)) return;  // already asking
  auto* box = new QMessageBox(QMessageBox::Question, QApplication::applicationName(),
                              LangMessage("Msg_Quit", "Exit the program?"), QMessageBox::Ok | QMessageBox::Cancel,
                              parent);
  box->setObjectName(kBoxName);
  box->setDefaultButton(QMessageBox::Cancel);
  box->setWindowFlag(Qt::WindowStaysOnTopHint);
  box->setAttribute(Qt::WA_DeleteOnClose);
  // finished fires for OK, Cancel and Escape alike; only an OK click quits, and the box deletes
  // itself once closed.
  QObject::connect(box, &QMessageBox::finished, box, [&app, box](int) {
    if (box->standardButton(box->clickedButton()) == QMessageBox::Ok) ConfirmQuit(app);
  });
  box->open();
}
