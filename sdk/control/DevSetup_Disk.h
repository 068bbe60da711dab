#pragma once
// TDevSetup_Disk: the device's storage (page 13), read from the device
// whenever the page is shown or refreshed; read only.
#include "DevSetupPage.h"

class QLineEdit;
class QPushButton;

namespace vzsdk {

class TDevSetup_Disk : public TDevSetupPage {
  Q_OBJECT

 public:
  explicit TDevSetup_Disk(TFDevSetupDlg& dlg);
  void LoadPage() override;

  QLineEdit *EdtDiskName, *EdtDiskSize, *EdtDiskFree, *EdtDiskMinFree;
  QPushButton* BtnDiskRefresh;

 private:
  void Show();
};

}  // namespace vzsdk
