#pragma once
// TDevSetup_DiDo: alarm input and output (page 10): active levels, the
// preset to call and the four actions of the input alarm entry.
#include "DevSetupPage.h"

class QCheckBox;
class QComboBox;
class QPushButton;

namespace vzsdk {

class TDevSetup_DiDo : public TDevSetupPage {
  Q_OBJECT

 public:
  explicit TDevSetup_DiDo(TFDevSetupDlg& dlg);
  void LoadPage() override;
  void Retranslate() override;

  QComboBox *CmbDI, *CmbDO, *CmbPreset;
  QCheckBox *ChkDIRec, *ChkDIOut, *ChkDIFtp, *ChkDIEmail;
  QPushButton* BtnAppleDiDo;

  void BtnAppleDiDoClick();
};

}  // namespace vzsdk
