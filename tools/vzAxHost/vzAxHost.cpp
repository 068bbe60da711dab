// vzAxHost: an example host of the SDK's embeddable controls.
//
// It loads the SDK library at run time, creates the bare control "IAxPlay"
// (A) and the control with its operator panel "IvzPlay" (B) one above the other,
// and drives them only by name, as any late-binding host does: methods
// through QMetaObject, properties by name, events by signal name. What it
// does comes from a small script (AxHostScript.h):
//
//   vzAxHost [--sdk LIBRARY] [--script FILE] [-e "cmd; cmd; ..."] [--list]
//
// --list prints the interface of both controls (methods, properties, events
// with their dispatch ids) and ends.
#include <dlfcn.h>

#include <QApplication>
#include <QFile>
#include <QVBoxLayout>
#include <QMetaClassInfo>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QWidget>
#include <cstdio>

#include "AxHostScript.h"

namespace {

using CreateControlFn = void* (*)(void* parent, const char* className);

void PrintInterface(const QObject* control) {
  const QMetaObject* mo = control->metaObject();
  std::printf("%s\n", mo->className());
  // The control's own members: everything past what any widget has. A
  // derived control's class information comes last and wins ("CoClass").
  for (int i = 0; i < mo->classInfoCount(); ++i) {
    if (mo->indexOfClassInfo(mo->classInfo(i).name()) != i) continue;
    std::printf("  %s = %s\n", mo->classInfo(i).name(), mo->classInfo(i).value());
  }
  for (int i = QWidget::staticMetaObject.methodCount(); i < mo->methodCount(); ++i) {
    const QMetaMethod m = mo->method(i);
    if (m.access() != QMetaMethod::Public) continue;
    std::printf("  %s %s\n", m.methodType() == QMetaMethod::Signal ? "event " : "method", m.methodSignature().constData());
  }
  for (int i = QWidget::staticMetaObject.propertyCount(); i < mo->propertyCount(); ++i) {
    std::printf("  property %s %s\n", mo->property(i).typeName(), mo->property(i).name());
  }
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QString sdk = QStringLiteral("libvzSDK.so.1");
  QStringList lines;
  bool list = false;
  const QStringList args = QApplication::arguments();
  for (int i = 1; i < args.size(); ++i) {
    if (args[i] == QLatin1String("--sdk") && i + 1 < args.size()) {
      sdk = args[++i];
    } else if (args[i] == QLatin1String("--script") && i + 1 < args.size()) {
      QFile f(args[++i]);
      if (!f.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "vzAxHost: cannot read %s\n", qPrintable(args[i]));
        return 2;
      }
      lines += QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    } else if (args[i] == QLatin1String("-e") && i + 1 < args.size()) {
      lines += args[++i].split(QLatin1Char(';'));
    } else if (args[i] == QLatin1String("--list")) {
      list = true;
    } else {
      std::fprintf(stderr, "usage: vzAxHost [--sdk LIBRARY] [--script FILE] [-e \"cmd; ...\"] [--list]\n");
      return 2;
    }
  }

  void* lib = dlopen(sdk.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
  if (lib == nullptr) {
    std::fprintf(stderr, "vzAxHost: %s\n", dlerror());
    return 2;
  }
  auto create = reinterpret_cast<CreateControlFn>(dlsym(lib, "vzAx_CreateControl"));
  if (create == nullptr) {
    std::fprintf(stderr, "vzAxHost: the library has no vzAx_CreateControl\n");
    return 2;
  }

  QWidget window;
  window.setWindowTitle(QStringLiteral("vzAxHost"));
  auto* layout = new QVBoxLayout(&window);
  QMap<QString, QObject*> controls;
  const struct {
    const char* letter;
    const char* className;
    int stretch;
  } wanted[] = {{"A", "IAxPlay", 2}, {"B", "IvzPlay", 3}};
  for (const auto& w : wanted) {
    auto* control = static_cast<QWidget*>(create(&window, w.className));
    if (control == nullptr) {
      std::fprintf(stderr, "vzAxHost: no control %s\n", w.className);
      continue;
    }
    layout->addWidget(control, w.stretch);
    controls.insert(QString::fromLatin1(w.letter), control);
  }
  if (list) {
    for (QObject* c : controls) PrintInterface(c);
    return 0;
  }
  window.resize(1560, 960);
  window.show();

  int code = 0;
  axhost::TAxHostScript script(&window, controls, lines);
  script.OnFinished = [&code](int result) {
    code = result;
    QApplication::exit(result);
  };
  script.Start();
  app.exec();
  // The controls go before the library that holds their code.
  for (QObject* c : controls) delete c;
  return code;
}
