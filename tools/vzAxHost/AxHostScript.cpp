/*
 * Runs a text script against named controls, one command for each firing of a single-shot timer,
 * so the event loop runs between commands. A command that has to wait sets a condition in
 * StartWait. Step then polls it every 20 ms until it holds, or fails the script after
 * kWaitLimitMs. Fail and the normal end both set finished_ and report 1 or 0 through OnFinished.
 * After that, Step does nothing.
 */
#include "AxHostScript.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QWidget>
#include <cstdio>

#include "AxHostInvoke.h"
#include "class_AxEventCounter.h"

namespace axhost {

namespace {

constexpr int kWaitLimitMs = 30000;

// Words are split on single spaces only, with no quoting. The token "" stands for an empty
// argument.
QStringList Words(const QString& line) {
  QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
  for (QString& w : words) {
    if (w == QLatin1String("\"\"")) w.clear();
  }
  return words;
}

}  // namespace

TAxHostScript::TAxHostScript(QWidget* window, QMap<QString, QObject*> controls, QStringList lines)
    : window_(window), controls_(std::move(controls)), lines_(std::move(lines)) {
  stepper_.setSingleShot(true);
  connect(&stepper_, &QTimer::timeout, this, &TAxHostScript::Step);
  // Once started by "modal", it closes the active modal window at the next 50 ms tick that finds
  // one, then stops. So each "modal" command handles one dialog.
  modalCloser_.setInterval(50);
  connect(&modalCloser_, &QTimer::timeout, this, [this] {
    if (QWidget* w = QApplication::activeModalWidget()) {
      std::printf("modal window \"%s\" closed\n", qPrintable(w->windowTitle()));
      std::fflush(stdout);
      w->close();
      modalCloser_.stop();
    }
  });
}

void TAxHostScript::Start() { stepper_.start(0); }

QObject* TAxHostScript::Control(const QString& name) { return controls_.value(name, nullptr); }

bool TAxHostScript::Fail(const QString& why) {
  std::fprintf(stderr, "vzAxHost: line %d: %s\n", next_, qPrintable(why));
  finished_ = true;
  if (OnFinished) OnFinished(1);
  return false;
}

void TAxHostScript::StartWait(std::function<bool()> done, const QString& what) {
  waitDone_ = std::move(done);
  waitWhat_ = what;
  waitStart_ = QDateTime::currentMSecsSinceEpoch();
}

void TAxHostScript::Step() {
  if (finished_) return;
  if (waitDone_) {
    if (!waitDone_()) {
      // Measured from StartWait, so the limit covers the whole wait, not a single poll.
      if (QDateTime::currentMSecsSinceEpoch() - waitStart_ > kWaitLimitMs) {
        Fail(QStringLiteral("gave up waiting for ") + waitWhat_);
        return;
      }
      stepper_.start(20);
      return;
    }
    waitDone_ = nullptr;
  }
  // Blank lines and '#' lines are skipped within the same step. Only one real command runs for
  // each timer shot.
  while (next_ < lines_.size()) {
    const QString line = lines_[next_++].trimmed();
    if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
    std::printf("> %s\n", qPrintable(line));
    std::fflush(stdout);
    if (!Run(Words(line))) return;
    // After a command that starts a wait, the first poll comes 20 ms later.
    stepper_.start(waitDone_ ? 20 : 0);
    return;
  }
  finished_ = true;
  if (OnFinished) OnFinished(0);
}

bool TAxHostScript::Call(const QStringList& words, QString* resultText) {
  QObject* c = Control(words.value(1));
  if (c == nullptr || words.size() < 3) return Fail(QStringLiteral("no such control or method"));
  QStringList args = words.mid(3);
  QString expected;
  // Tokens from "=" onwards are the expected answer, not arguments. For example, "check cam Add 2
  // 3 = 5" calls Add("2","3").
  const qsizetype eq = args.indexOf(QStringLiteral("="));
  if (eq >= 0) args = args.mid(0, eq);
  QVariant result;
  QString error;
  if (!InvokeByName(c, words[2], args, &result, &error)) return Fail(error);
  *resultText = ValueText(result);
  return true;
}

bool TAxHostScript::Run(const QStringList& w) {
  const QString cmd = w.value(0);
  const qsizetype eq = w.indexOf(QStringLiteral("="));
  // Everything after the first "=" is joined back with spaces. Without "=", expected is empty, so
  // "check" then needs an empty answer.
  const QString expected = eq >= 0 ? w.mid(eq + 1).join(QLatin1Char(' ')) : QString();
  if (cmd == QLatin1String("set")) {
    QObject* c = Control(w.value(1));
    QString error;
    if (c == nullptr || w.size() < 3) return Fail(QStringLiteral("set: no such control"));
    // The value is all remaining words, "=" included.
    if (!SetPropertyText(c, w[2], w.mid(3).join(QLatin1Char(' ')), &error)) return Fail(error);
    return true;
  }
  if (cmd == QLatin1String("prop")) {
    QObject* c = Control(w.value(1));
    if (c == nullptr || w.size() < 3) return Fail(QStringLiteral("prop: no such control"));
    const QString got = ValueText(c->property(w[2].toLatin1().constData()));
    std::printf("  %s.%s = %s\n", qPrintable(w[1]), qPrintable(w[2]), qPrintable(got));
    if (eq >= 0 && got != expected) return Fail(QStringLiteral("%1 is %2, not %3").arg(w[2], got, expected));
    return true;
  }
  if (cmd == QLatin1String("call") || cmd == QLatin1String("check")) {
    QString got;
    if (!Call(w, &got)) return false;
    std::printf("  = %s\n", qPrintable(got));
    if (cmd == QLatin1String("check") && got != expected) {
      return Fail(QStringLiteral("%1 answered %2, not %3").arg(w.value(2), got, expected));
    }
    return true;
  }
  if (cmd == QLatin1String("retry")) {
    const QStringList words = w;
    // Only a wrong answer is retried. A failed call goes through Fail and ends the script at once.
    StartWait(
        [this, words, expected] {
          QString got;
          return Call(words, &got) && got == expected;
        },
        w.value(2));
    return true;
  }
  if (cmd == QLatin1String("on")) {
    QObject* c = Control(w.value(1));
    if (c == nullptr) return Fail(QStringLiteral("on: no such control"));
    // Parented to the script, so it is freed with it. It is stored under "control.event" for a
    // later "wait".
    auto* counter = new TAxEventCounter(this);
    QString error;
    if (!ConnectByName(c, w.value(2), counter, &error)) return Fail(error);
    counters_[w.value(1) + QLatin1Char('.') + w.value(2)] = counter;
    return true;
  }
  if (cmd == QLatin1String("wait")) {
    TAxEventCounter* counter = counters_.value(w.value(1) + QLatin1Char('.') + w.value(2), nullptr);
    if (counter == nullptr) return Fail(QStringLiteral("wait: the event is not counted (on)"));
    // A missing or non-numeric count gives 0, so the wait ends at its first poll.
    const int n = w.value(3).toInt();
    StartWait([counter, n] { return counter->Count() >= n; }, w.value(2));
    return true;
  }
  if (cmd == QLatin1String("click")) {
    QObject* c = Control(w.value(1));
    // findChild looks through all descendants of the control for a button with that object name.
    auto* button = c != nullptr ? c->findChild<QAbstractButton*>(w.value(2)) : nullptr;
    if (button == nullptr) return Fail(QStringLiteral("click: no button %1").arg(w.value(2)));
    button->click();
    return true;
  }
  if (cmd == QLatin1String("modal")) {
    modalCloser_.start();
    return true;
  }
  if (cmd == QLatin1String("shot")) {
    // Lets pending paint events run so the grab shows the current state. The image format follows
    // the file extension.
    QApplication::processEvents();
    if (!window_->grab().save(w.value(1))) return Fail(QStringLiteral("shot: cannot write ") + w.value(1));
    return true;
  }
  if (cmd == QLatin1String("quit")) {
    // Moves past the last line, so the next Step ends the script with success.
    next_ = static_cast<int>(lines_.size());
    return true;
  }
  return Fail(QStringLiteral("unknown command ") + cmd);
}

}  // namespace axhost
