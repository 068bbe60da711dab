#pragma once
// TClientApplication: the client's QApplication. An exception that reaches
// the event loop from a handler is caught in notify, written to the failure
// log and discarded, so the program carries on without a message box (Qt
// itself must never see an exception pass through its event loop).
#include <QApplication>
#include <functional>

class TClientApplication : public QApplication {
 public:
  TClientApplication(int& argc, char** argv) : QApplication(argc, argv) {}
  bool notify(QObject* receiver, QEvent* event) override;

  // Runs deliver; an exception it throws is logged and gives false.
  static bool DeliverGuarded(const std::function<bool()>& deliver);
};
