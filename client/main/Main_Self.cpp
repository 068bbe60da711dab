#include "Main_Self.h"

#include <QCloseEvent>

TFMain::TFMain(QWidget* parent) : QMainWindow(parent) {
  setObjectName("FMain");
  setWindowTitle("vzSurveillance");
  resize(1024, 768);
}

void TFMain::ShowLive(const std::vector<TLiveCamera>& cameras) {
  liveGrid_ = new TLiveGrid(cameras, this);
  setCentralWidget(liveGrid_);  // the window owns and frees the previous one
}

void TFMain::closeEvent(QCloseEvent* event) {
  if (!OnCloseRequest) {
    QMainWindow::closeEvent(event);
    return;
  }
  event->ignore();
  OnCloseRequest();
}
