#pragma once
// TAxEventCounter: counts one event (signal) of a control, connected by the
// signal's name alone. Connected directly, so it also counts the events the
// controls raise on the SDK's reading threads; the count is atomic.
#include <QObject>
#include <atomic>

class TAxEventCounter : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  int Count() const { return count_.load(); }

 public slots:
  void Hit() { count_.fetch_add(1); }

 private:
  std::atomic<int> count_{0};
};
