#pragma once
// TDevSetup_Sys: maintenance (page 18): the timed reboot, reboot now,
// factory default and the firmware upload with its image check and
// progress (posted from the worker, the latest value one post at a time).
#include <atomic>
#include <cstdint>

#include "DevSetupPage.h"

class QComboBox;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTimeEdit;

namespace vzsdk {

class TDevSetup_Sys : public TDevSetupPage {
  Q_OBJECT

 public:
  explicit TDevSetup_Sys(TFDevSetupDlg& dlg);
  void LoadPage() override;
  void Retranslate() override;

  QComboBox *cbRebootDays, *cbRebootInterval;
  QTimeEdit* dtRebootTime;
  QPushButton *BtnAppleTimReboot, *BtnReboot, *BtnReDefault, *BtnSelectFileImg, *BtnUploadImg;
  QLineEdit* EdtImgFile;
  QProgressBar* pbUpload;

  void RebootChange();
  void BtnAppleTimRebootClick();
  void BtnRebootClick();
  void BtnReDefaultClick();
  void BtnSelectFileImgClick();
  void BtnUploadImgClick();

 private:
  void ShowProgress();
  std::atomic<uint64_t> sent_{0};  // written by the worker
  std::atomic<uint64_t> total_{0};  // written by the worker
  std::atomic<bool> progressPosted_{false};
};

}  // namespace vzsdk
