/*
 * Privacy-area page: an area editor drawn on a preview panel over the player. LoadPage places the
 * stored rectangle, either in pixels or as fractions depending on the device info, scaled from the
 * main stream's size to the panel. Change converts the editor's rectangle back to main-stream
 * pixels of Edit's video size and writes the result into Edit through WriteHideArea.
 */
#include "DevSetup_Hide.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QPushButton>

#include "DevSetupArea.h"
#include "class_AxPlay.h"
#include "class_FDevSetupDlg.h"
#include "class_FDevSetup_Area.h"
#include "vz_fieldrules.h"

namespace vzsdk {

TDevSetup_Hide::TDevSetup_Hide(TFDevSetupDlg& dlg) : TDevSetupPage(dlg, "tsHideArea") {
  ChkHideArea = AddCheck("ChkHideArea", QStringLiteral("Privacy area on"), 0);
  PnlHideAreaCfg = MakePreviewPanel(this, "PnlHideAreaCfg");
  grid_->addWidget(PnlHideAreaCfg, 1, 0, 1, 4, Qt::AlignLeft);
  Area = new TFDevSetup_Area(PnlHideAreaCfg, dlg_.Player());
  // Every change made in the editor goes through Change, so Edit follows the drawn rectangle.
  Area->OnChange = [this] { Change(); };
  BtnAppleHideArea = AddApply("BtnAppleHideArea");
  connect(ChkHideArea, &QCheckBox::toggled, this, &TDevSetup_Hide::ChkHideAreaClick);
  connect(BtnAppleHideArea, &QPushButton::clicked, this, &TDevSetup_Hide::BtnAppleHideAreaClick);
}

void TDevSetup_Hide::LoadPage() {
  // The mark covers setChecked below: its toggled signal still runs ShowArea, but the Change it
  // calls returns early.
  const TPageLoading mark(loading_);
  const vz::THideAreaCfg& h = dlg_.Copies().Dev.HideArea;
  const vz::TVideoCfg& v = dlg_.Copies().Dev.Video;
  const bool frac = vz::UsesFractionalRect(dlg_.Copies().Dev.DevInfo);
  // Dev's video size scales the stored values to the panel.
  PlaceArea(*Area, frac, TAreaRect{h.Left, h.Top, h.Right, h.Bottom}, h.FracLeft, h.FracTop, h.FracRight,
            h.FracBottom, v.Width, v.Height);
  ChkHideArea->setChecked(h.Active != 0);
  ShowArea(*Area, h.Active != 0);
}

void TDevSetup_Hide::ChkHideAreaClick() {
  ShowArea(*Area, ChkHideArea->isChecked());
  Change();
}

void TDevSetup_Hide::Change() {
  if (Loading()) return;
  vz::TDevCfg& e = dlg_.Copies().Edit;
  // Edit's video size is used here, while LoadPage uses Dev's.
  const TAreaRect r = AreaOnPicture(*Area, e.Video.Width, e.Video.Height);
  vz::WriteHideArea(e.HideArea, e.DevInfo, ChkHideArea->isChecked(), vz::TPixelRect{r.Left, r.Top, r.Right, r.Bottom},
                    e.Video.Width, e.Video.Height);
}

void TDevSetup_Hide::BtnAppleHideAreaClick() {
  // Change runs first so that Edit holds the current rectangle and switch before ApplyHideArea
  // reads it.
  Change();
  RunApply(BtnAppleHideArea, [](TAxPlay& p, TDevSetupCopies& c) { return ApplyHideArea(p, c); });
}

}  // namespace vzsdk
