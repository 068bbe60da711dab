#pragma once
// TDevSetup_Audio: sound of the audio channels (page 6): active, input,
// sample rate, volumes and the sound-triggered alarm with its four actions
// (alarm entry 2) and its level meter. Every change writes the Edit copy.
#include <vector>

#include "DevSetupPage.h"

class QCheckBox;
class QComboBox;
class QPushButton;
class QSlider;

namespace vzsdk {

class TDevSetupMeter;

class TDevSetup_Audio : public TDevSetupPage {
  Q_OBJECT

 public:
  explicit TDevSetup_Audio(TFDevSetupDlg& dlg);
  void LoadPage() override;
  void Retranslate() override;

  QCheckBox *ChkAudio, *ChkSoundAlarm, *ChkSndRec, *ChkSndOut, *ChkSndFtp, *ChkSndEmail;
  QComboBox *cbAudioIn, *cbSampleRate;
  QSlider *TBLineIn, *TBLineOut, *TBSoundSense;
  TDevSetupMeter* pbSoundTouch;
  QPushButton* BtnAppleAudioCfg;

  void Change();
  void BtnAppleAudioCfgClick();
  void ShowSound(const std::vector<int>& levels);
};

}  // namespace vzsdk
