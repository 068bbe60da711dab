#pragma once
// The host's script: one command a line (or separated by ";"), run one after
// another from the event loop, so the controls' windows and events keep
// flowing between steps. Controls are named by the letter they were given
// (A, B). Words are split at spaces; "" is an empty word.
//
//   set A Prop value          write a property
//   prop A Prop = value       a property must read value
//   call A Method args...     call a method, print its result
//   check A Method args... = value   ... and it must answer value
//   retry A Method args... = value   call it until it answers value (30 s)
//   on A Event                count an event from now on
//   wait A Event N            wait until the event was counted N times (30 s)
//   click A Child             click the form's button of that object name
//   modal                     close the next modal window as soon as it shows
//   shot FILE                 save a picture of the host's window
//   quit                      end with the result so far
//
// The first failing command ends the script with exit code 1 and a line on
// stderr; otherwise the host ends with 0 after the last command.
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <functional>

class TAxEventCounter;

namespace axhost {

class TAxHostScript : public QObject {
  Q_OBJECT
 public:
  TAxHostScript(QWidget* window, QMap<QString, QObject*> controls, QStringList lines);
  void Start();
  std::function<void(int code)> OnFinished;

 private:
  void Step();
  bool Run(const QStringList& words);
  bool Fail(const QString& why);
  QObject* Control(const QString& name);
  bool Call(const QStringList& words, QString* resultText);
  void StartWait(std::function<bool()> done, const QString& what);

  QWidget* window_;
  QMap<QString, QObject*> controls_;
  QMap<QString, TAxEventCounter*> counters_;
  QStringList lines_;
  int next_ = 0;
  QTimer stepper_;
  QTimer modalCloser_;
  std::function<bool()> waitDone_;
  QString waitWhat_;
  qint64 waitStart_ = 0;
  bool finished_ = false;
};

}  // namespace axhost
