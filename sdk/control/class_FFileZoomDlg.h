#pragma once
// TFFileZoomDlg: the file player's digital zoom, for one file player. The
// player draws into three targets: the window's client area, enlarged so
// that the selected part fills it; the overview panel PnlZoom (bottom
// right, 202 x 121, inset by 2); and the selection window inside the panel,
// which shows the panel's picture again. Moving or resizing the selection
// (snapped to multiples of 16, at least 32 x 32, kept inside the panel) or
// the window recomputes the client target. Closing removes the targets.
// GUI thread only; tests drive SetSelection without exec().
#include <QDialog>
#include <QRect>

#include "vzSDK.h"

class QFrame;

namespace vzsdk {

class TFFileZoomDlg_Area;

class TFFileZoomDlg : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kPanelWidth = 202;
  static constexpr int kPanelHeight = 121;
  static constexpr int kPanelInset = 2;

  TFFileZoomDlg(vzFileHandle player, QWidget* parent = nullptr);
  ~TFFileZoomDlg() override;

  QFrame* PnlZoom;
  TFFileZoomDlg_Area* Area;

  // Moves the selection (panel coordinates), snaps it and recomputes.
  void SetSelection(const QRect& selection);
  QRect Selection() const;
  const vzDspInfo& ClientTarget() const { return client_; }
  const vzDspInfo& PanelTarget() const { return panel_; }
  const vzDspInfo& AreaTarget() const { return area_; }

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void done(int r) override;

 private:
  void AreaMoved();
  void Recompute();
  void RemoveTargets();

  vzFileHandle player_;
  vzDspInfo client_{};
  vzDspInfo panel_{};
  vzDspInfo area_{};
  bool registered_ = false;
};

}  // namespace vzsdk
