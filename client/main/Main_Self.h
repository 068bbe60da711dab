#pragma once
#include <QMainWindow>
#include <functional>
#include <vector>

#include "LiveGrid.h"

class QCloseEvent;

// The operator's main window.
class TFMain : public QMainWindow {
  Q_OBJECT
 public:
  explicit TFMain(QWidget* parent = nullptr);

  // Shows a live pane for each camera in place of the window's contents.
  void ShowLive(const std::vector<TLiveCamera>& cameras);
  TLiveGrid* LiveGrid() const { return liveGrid_; }

  // When set, a close request never closes the window: it calls this (the
  // quit confirmation), which ends the program when the operator agrees.
  std::function<void()> OnCloseRequest;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  TLiveGrid* liveGrid_ = nullptr;
};
