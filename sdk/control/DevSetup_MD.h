#pragma once
// TDevSetup_MD: motion detection (page 9): the area on the live picture,
// sensitivity, schedule (day set and a period kept in order) and the four
// actions of the motion alarm entry; the motion level meter.
#include <vector>

#include "DevSetupPage.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSlider;
class QTimeEdit;

namespace vzsdk {

class TFDevSetup_Area;
class TDevSetupMeter;

class TDevSetup_MD : public TDevSetupPage {
  Q_OBJECT

 public:
  explicit TDevSetup_MD(TFDevSetupDlg& dlg);
  void LoadPage() override;
  void Retranslate() override;
  QWidget* PreviewPanel() override { return PnlMDCfg; }

  QCheckBox* ChkMD;
  QWidget* PnlMDCfg;
  TFDevSetup_Area* Area;
  QSlider* TBSense;
  QLabel* LblSenseValue;
  QComboBox* cbMDDays;
  QTimeEdit *dtMDStart, *dtMDEnd;
  QCheckBox *ChkMDRec, *ChkMDOut, *ChkMDFtp, *ChkMDEmail;
  TDevSetupMeter* PB;
  QPushButton* BtnAppleMDCfg;

  void ChkMDClick();
  void Change();
  void TimeChange();
  void BtnAppleMDCfgClick();
  void ShowMotion(int level, const std::vector<int>& history);
};

}  // namespace vzsdk
