#pragma once
// TFZoomDlg: the digital zoom window of one connected player. The player
// draws into three targets of the dialog: the dialog itself (the zoomed
// view), the overview panel PnlZoom (the whole picture, bottom-right) and
// the selection frame TFZoomDlg_Area inside the panel (the part of the
// picture beneath it). Moving or resizing the frame re-aims the zoomed
// view; the geometry is vz::ZoomArea's.
//
// GUI thread only. The dialog owns its three targets: they are added at
// show and removed when the dialog closes or is destroyed, so the player
// never draws into a window that is gone. The player is the console's: with
// PlayerOf set the dialog asks twice a second whether its player is still
// the record's and closes at once when it is not (a reconnect or a removal
// freed it), never calling into a freed handle.
#include <QDialog>
#include <QPoint>
#include <array>
#include <functional>

#include "ZoomArea.h"
#include "vzSDK.h"

class QFrame;
class TFZoomDlg;

// The selection frame: a borderless black child of the panel, moved by
// dragging it and resized by dragging its bottom-right corner.
class TFZoomDlg_Area : public QWidget {
  Q_OBJECT

 public:
  explicit TFZoomDlg_Area(TFZoomDlg* dlg, QWidget* panel);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  enum class TDrag { None, Move, Resize };
  TFZoomDlg* dlg_;
  TDrag drag_ = TDrag::None;
  QPoint pressGlobal_;
  QRect pressGeometry_;
};

class TFZoomDlg : public QDialog {
  Q_OBJECT

 public:
  // handle: the connected player; null draws nothing (tests).
  TFZoomDlg(vzNetHandle handle, const QString& caption, QWidget* parent = nullptr);
  ~TFZoomDlg() override;

  // The record's current player (null when it has none).
  std::function<vzNetHandle()> PlayerOf;
  // Forgets the player when it is no longer the record's; true while it is.
  bool CheckPlayer();

  QFrame* PnlZoom;
  TFZoomDlg_Area* Area;

  // Puts the frame at rect (panel coordinates), normalised, and re-aims
  // the targets. The frame's drags end here.
  void SetFrame(const QRect& rect);
  vz::TZoomRect Frame() const;
  // The three targets as the player reads them (1 view, 2 panel, 3 frame).
  const vzDspInfo& Target(int index) const { return targets_[static_cast<size_t>(index - 1)]; }

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FormShow();
  void RemoveTargets();
  void PlacePanel();
  void UpdateTargets();

  vzNetHandle handle_;
  std::array<vzDspInfo, 3> targets_{};  // read by the player's threads; changed only here
  bool added_ = false;
  QPoint panelOffset_;                  // panel's distance from the bottom-right corner
  QPoint dragStart_;
  QPoint dragOffsetStart_;
  bool draggingPanel_ = false;
};
