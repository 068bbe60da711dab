// The client program: start-up and shut-down.
//
// Order: the single-instance check comes first, before anything touches a
// file, the shared block or a worker, so a second copy changes nothing and
// ends silently. Then the toolkit, the application object (shared block,
// settings, user/log store, registry), the language, the login, the
// companion program and the main window with its "ProgramRun" entry. When
// the event loop ends after a confirmed quit: "ProgramClose", the main
// window goes, then TApp (which ends the companion it started). A scheduled
// reboot that goes ahead ends the program at once, without "ProgramClose",
// and leaves the companion running.
#include <QApplication>
#include <QGuiApplication>
#include <QFile>
#include <QScreen>
#include <QThreadPool>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "AppLang.h"
#include "AppLogin.h"
#include "AppPaths.h"
#include "AppQuit.h"
#include "AppSignals.h"
#include "CameraRecords.h"
#include "ClientApplication.h"
#include "ConsoleAlarms.h"
#include "LoginDlg.h"
#include "Main_Self.h"
#include "RecordFileArg.h"
#include "SingleInstance.h"
#include "class_App.h"

namespace {

void Usage() {
  std::fprintf(stderr,
               "usage: vzSurveillance [--camera HOST:PORT[:USER:PASSWORD]]... [--quit-after MS] [FILE.av]\n"
               "  FILE.av       a record file: after the login it opens in the file player\n"
               "                (an existing regular file whose name ends in .av)\n"
               "  --camera      add a device to the first screen, in the next pane (user admin/admin\n"
               "                unless given); it is kept in DevLst.ini like any other device\n"
               "  --quit-after  quit by itself after MS milliseconds, as if the operator had confirmed\n"
               "                (an unanswered login dialog is cancelled then)\n"
               "\n"
               "The program keeps its settings, users, device lists and logs in its program folder:\n"
               "$VZ_HOME when set, else the executable's folder when writable, else\n"
               "$XDG_DATA_HOME/vzSurveillance. Start it on a folder of your own with\n"
               "  VZ_HOME=$HOME/vz vzSurveillance\n"
               "The first start there shows the login (user admin, password qmvtx) and creates the\n"
               "default files. With \"Auto Login\" ticked, later starts log in with the stored\n"
               "credentials ($XDG_CONFIG_HOME/vzSoft/SoftWare/vzSurveillance.ini) without asking.\n"
               "Only one copy runs per user; a second start ends at once.\n");
}

struct TOptions {
  std::vector<TLiveCamera> Cameras;
  int QuitAfterMs = -1;
  std::string RecordFile;
};

// 0 to go on, else the exit code (with the message written).
int ParseArguments(int argc, char** argv, TOptions& options) {
  for (int i = 1; i < argc; ++i) {
    const bool hasValue = i + 1 < argc;
    if (std::strcmp(argv[i], "--camera") == 0 && hasValue) {
      TLiveCamera camera;
      if (!ParseLiveCamera(argv[++i], camera)) {
        std::fprintf(stderr, "vzSurveillance: not a camera address: %s\n", argv[i]);
        Usage();
        return 2;
      }
      options.Cameras.push_back(camera);
    } else if (std::strcmp(argv[i], "--quit-after") == 0 && hasValue) {
      options.QuitAfterMs = std::atoi(argv[++i]);
    } else if (std::strcmp(argv[i], "--help") == 0) {
      Usage();
      return 1;
    } else if (argv[i][0] != '-' && options.RecordFile.empty()) {
      std::string error;
      if (!vz::CheckRecordFileArg(argv[i], error)) {
        std::fprintf(stderr, "vzSurveillance: %s\n", error.c_str());
        Usage();
        return 2;
      }
      options.RecordFile = argv[i];
    } else {
      std::fprintf(stderr, "vzSurveillance: unknown argument: %s\n", argv[i]);
      Usage();
      return 2;
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  TOptions options;
  if (const int rc = ParseArguments(argc, argv, options)) return rc == 1 ? 0 : rc;
  if (!vz::SingleInstance()) return 0;  // another copy runs: change nothing

  TClientApplication qapp(argc, argv);
  QApplication::setApplicationName(QString::fromStdString(vz::ExeBaseName()));
  CopyAlarmSoundsBesideProgram();
  auto app = std::make_unique<TApp>();
  CopyLanguageFilesBesideProgram();
  ApplyCurrentLanguage(*app);
  // --quit-after also ends an unanswered login dialog (as Cancel would), so
  // no script waits for ever on a first start.
  const bool loggedIn = RunLogin(*app, [&options](TFLoginDlg& dlg) {
    if (options.QuitAfterMs >= 0) QTimer::singleShot(options.QuitAfterMs, &dlg, &QDialog::reject);
  });
  if (!loggedIn) return 0;
  app->StartCompanion();

  if (!options.Cameras.empty()) PlaceCameraRecords(*app->DevLst(), options.Cameras);
  // The console connects the devices, runs the status timer (with the
  // reboot check) and changes the language; a reboot that goes ahead ends
  // the program at once.
  bool rebooting = false;
  auto mainWindow = std::make_unique<TFMain>();
  mainWindow->SetApp(app.get());
  mainWindow->RecordFile = QFile::decodeName(options.RecordFile.c_str());
  mainWindow->OnCloseRequest = [&app, &mainWindow] { AskQuit(*app, mainWindow.get()); };
  mainWindow->OnRebooting = [&rebooting] {
    rebooting = true;
    QApplication::exit(0);
  };
  app->MainFormCreated = true;
  // A borderless console over the whole work area; its own bar minimises, restores and quits.
  mainWindow->setWindowFlag(Qt::FramelessWindowHint);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) mainWindow->setGeometry(screen->availableGeometry());
  mainWindow->show();
  app->WriteLog(1, app->UserName, app->LogTexts.ProgramRun);

  // VZ_SCREENSHOT=file.png: the window as a picture VZ_SCREENSHOT_AFTER_MS
  // (default 5000) after the start, for the documentation.
  if (const char* shot = std::getenv("VZ_SCREENSHOT"); shot != nullptr && *shot != '\0') {
    const char* after = std::getenv("VZ_SCREENSHOT_AFTER_MS");
    const QString file = QString::fromLocal8Bit(shot);
    QTimer::singleShot(after != nullptr ? std::atoi(after) : 5000, mainWindow.get(),
                       [w = mainWindow.get(), file] { w->grab().save(file); });
  }
  QuitOnTerminateSignals([&app] { ConfirmQuit(*app); });
  if (options.QuitAfterMs >= 0) {
    QTimer::singleShot(options.QuitAfterMs, mainWindow.get(), [&app] { ConfirmQuit(*app); });
  }

  const int rc = QApplication::exec();
  // A reboot ends without "ProgramClose"; StopCompanion is clear then.
  if (!rebooting) app->WriteLog(1, app->UserName, app->LogTexts.ProgramClose);
  mainWindow.reset();
  // A log search still running on the pool reads the store TApp owns.
  QThreadPool::globalInstance()->waitForDone();
  app.reset();
  return rc;
}
