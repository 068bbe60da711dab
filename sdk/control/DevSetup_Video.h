#pragma once
// TDevSetup_Video: pictures of the video channels (page 5): codec, main and
// sub-stream resolution, rates and bit rates, OSD, flips, colours with the
// live preview. Every change writes the Edit TVideoCfg; numbers are clamped
// where they are written. Colour sliders act at once (live colour command)
// once one has moved more than its page size from the value last sent.
#include <vector>

#include "DevSetupPage.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSlider;

namespace vzsdk {

class TDevSetup_Video : public TDevSetupPage {
  Q_OBJECT

 public:
  explicit TDevSetup_Video(TFDevSetupDlg& dlg);
  void LoadPage() override;
  void Retranslate() override;
  QWidget* PreviewPanel() override { return PnlVideoCfg; }

  QComboBox *cbVideoType, *cbStandard, *cbVideoSystem, *cbStandardsub, *cbOsdColor;
  QLineEdit *EdtFrameRate, *EdtKeyInterval, *EdtBitRate, *EdtSubFrameRate, *EdtSubBitRate, *EdtOsdTitle;
  QCheckBox *ChkShowFrameRate, *ChkFlipH, *ChkFlipV, *ChkWdr;
  QSlider *TBBrightness, *TBContrast, *TBSaturation, *TBHue, *TBSharpness;
  QPushButton *BtnColorDefault, *BtnTransbyNet, *BtnTransbyWIFI, *BtnAppleVideoCfg;
  QWidget* PnlVideoCfg;

  void Change();
  void cbStandardChange();
  void BitRateExit(QLineEdit* edit);
  void ColorChange();
  void BtnColorDefaultClick();
  void PresetClick(int preset);
  void BtnAppleVideoCfgClick();
  // The five values last sent with the live colour command.
  const std::vector<int>& ColorsSent() const { return sent_; }

 private:
  void SendColors();
  std::vector<int> sent_;
};

}  // namespace vzsdk
