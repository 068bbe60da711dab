#pragma once
// TDevSetup_Hide: the privacy area (page 7): a rectangle drawn on the live
// picture with TFDevSetup_Area; the record takes it in main-stream pixels
// (and as fractions on devices above "V2.116").
#include "DevSetupPage.h"

class QCheckBox;
class QPushButton;

namespace vzsdk {

class TFDevSetup_Area;

class TDevSetup_Hide : public TDevSetupPage {
  Q_OBJECT

 public:
  explicit TDevSetup_Hide(TFDevSetupDlg& dlg);
  void LoadPage() override;
  QWidget* PreviewPanel() override { return PnlHideAreaCfg; }

  QCheckBox* ChkHideArea;
  QWidget* PnlHideAreaCfg;
  TFDevSetup_Area* Area;
  QPushButton* BtnAppleHideArea;

  void ChkHideAreaClick();
  void Change();
  void BtnAppleHideAreaClick();
};

}  // namespace vzsdk
