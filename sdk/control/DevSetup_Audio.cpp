/*
 * Builds the audio page, fills it from the device copy (Dev) and writes every widget change into
 * the Edit copy, including the four actions of the sound-alarm entry. The constructor lays the
 * rows out with a running row counter and hides the sample-rate and sound-alarm controls according
 * to the device's software version. LoadPage and Retranslate hold the loading mark, so the signals
 * they cause by setting widgets return early in Change. The apply button runs Change first and
 * then hands the Edit copy to ApplyAudio through RunApply.
 */
#include "DevSetup_Audio.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QPushButton>
#include <QSlider>

#include "DevSetupMeter.h"
#include "DevSetupRules.h"
#include "class_FDevSetupDlg.h"
#include "vz_fieldrules.h"

namespace vzsdk {

TDevSetup_Audio::TDevSetup_Audio(TFDevSetupDlg& dlg) : TDevSetupPage(dlg, "tsAudioCfg") {
  // r is the grid row. Each single control takes r++. Paired checks share one row: the first keeps
  // r and the second, in column 2, advances it.
  int r = 0;
  ChkAudio = AddCheck("ChkAudio", QStringLiteral("Audio on"), r++);
  cbAudioIn = AddCombo("cbAudioIn", "LblAudioIn", QStringLiteral("Input:"), r++);
  cbSampleRate = AddCombo("cbSampleRate", "LblSampleRate", QStringLiteral("Sample rate:"), r++);
  cbSampleRate->addItems({QStringLiteral("4000"), QStringLiteral("8000")});
  // Every slider runs 0 ... 255, so the uint8_t casts in Change never cut a value.
  auto slider = [&](const char* name, const char* label, const QString& text) {
    AddLabel(label, text, r, 0);
    auto* s = new QSlider(Qt::Horizontal, this);
    s->setObjectName(QLatin1String(name));
    s->setRange(0, 255);
    s->setPageStep(10);
    grid_->addWidget(s, r++, 1);
    connect(s, &QSlider::valueChanged, this, &TDevSetup_Audio::Change);
    return s;
  };
  TBLineIn = slider("TBLineIn", "LblLineIn", QStringLiteral("Line-in volume"));
  TBLineOut = slider("TBLineOut", "LblLineOut", QStringLiteral("Line-out volume"));
  ChkSoundAlarm = AddCheck("ChkSoundAlarm", QStringLiteral("Sound-triggered alarm"), r++);
  TBSoundSense = slider("TBSoundSense", "LblSoundSense", QStringLiteral("Sensitivity"));
  // The meter sits in column 1 of its own row, under the sensitivity slider.
  pbSoundTouch = new TDevSetupMeter("pbSoundTouch", this);
  grid_->addWidget(pbSoundTouch, r++, 1);
  ChkSndRec = AddCheck("ChkSndRec", QStringLiteral("Record"), r);
  ChkSndOut = AddCheck("ChkSndOut", QStringLiteral("Alarm output"), r++, 2);
  ChkSndFtp = AddCheck("ChkSndFtp", QStringLiteral("Upload by FTP"), r);
  ChkSndEmail = AddCheck("ChkSndEmail", QStringLiteral("Send e-mail"), r++, 2);
  BtnAppleAudioCfg = AddApply("BtnAppleAudioCfg");
  // Feature gates of the device's software version.
  const vz::TDevInfo& d = dlg_.Copies().Dev.DevInfo;
  // rates decides whether the sample-rate combo and its label are shown; it is looked up by object
  // name because AddCombo created the label.
  const bool rates = vz::SoftVerAbove(d, "V1.298.1920");
  cbSampleRate->setVisible(rates);
  findChild<QWidget*>(QStringLiteral("LblSampleRate"))->setVisible(rates);
  // One gate covers the whole sound-alarm group, including the meter and the sensitivity label.
  const bool sound = vz::SoftVerAbove(d, "V2.208.0000");
  for (QWidget* w : std::initializer_list<QWidget*>{ChkSoundAlarm, TBSoundSense, pbSoundTouch, ChkSndRec, ChkSndOut,
                                                    ChkSndFtp, ChkSndEmail,
                                                    findChild<QWidget*>(QStringLiteral("LblSoundSense"))})
    w->setVisible(sound);
  Retranslate();
  for (QCheckBox* c : {ChkAudio, ChkSoundAlarm, ChkSndRec, ChkSndOut, ChkSndFtp, ChkSndEmail})
    connect(c, &QCheckBox::toggled, this, &TDevSetup_Audio::Change);
  // currentIndexChanged also fires when Retranslate clears and refills the combo; Change ignores
  // it through Loading().
  for (QComboBox* c : {cbAudioIn, cbSampleRate}) connect(c, &QComboBox::currentIndexChanged, this, &TDevSetup_Audio::Change);
  connect(BtnAppleAudioCfg, &QPushButton::clicked, this, &TDevSetup_Audio::BtnAppleAudioCfgClick);
}

void TDevSetup_Audio::Retranslate() {
  const TPageLoading mark(loading_);
  // The index is kept across clear and refill, so switching language keeps the chosen input.
  const int i = cbAudioIn->currentIndex();
  cbAudioIn->clear();
  // The items come from one '/'-separated text, so a translation must keep the order: index 0 is
  // input 0 and index 1 is input 1, as LoadPage and Change read them.
  cbAudioIn->addItems(dlg_.Text("cbAudioIn.Text", QStringLiteral("Microphone/Line in")).split(QLatin1Char('/')));
  cbAudioIn->setCurrentIndex(i);
}

void TDevSetup_Audio::LoadPage() {
  const TPageLoading mark(loading_);
  const vz::TAudioCfg& a = dlg_.Copies().Dev.Audio;
  const vz::TAlmAction& act = dlg_.Copies().Dev.Alm.Actions[kSoundAlarmEntry];
  ChkAudio->setChecked(a.Active == 1);
  // Any Input other than 1 is shown as index 0.
  cbAudioIn->setCurrentIndex(a.Input == 1 ? 1 : 0);
  // The rate is found by its text. A rate the list lacks, such as 16000, falls back to index 0
  // ("4000").
  const int rate = cbSampleRate->findText(QString::number(a.SampleRate));
  cbSampleRate->setCurrentIndex(rate < 0 ? 0 : rate);
  TBLineIn->setValue(a.LineInVolume);
  TBLineOut->setValue(a.LineOutVolume);
  ChkSoundAlarm->setChecked(a.SoundAlarm != 0);
  TBSoundSense->setValue(a.SoundSensitivity);
  ChkSndRec->setChecked(act.Record != 0);
  ChkSndOut->setChecked(act.AlarmOut != 0);
  ChkSndFtp->setChecked(act.FtpSnapshot != 0);
  ChkSndEmail->setChecked(act.Email != 0);
  // The meter draws the stored sensitivity against the levels the dialog last collected.
  pbSoundTouch->SetValues(a.SoundSensitivity, dlg_.SoundLevels());
}

void TDevSetup_Audio::Change() {
  if (Loading()) return;
  vz::TAudioCfg& a = dlg_.Copies().Edit.Audio;
  vz::TAlmAction& act = dlg_.Copies().Edit.Alm.Actions[kSoundAlarmEntry];
  a.Active = ChkAudio->isChecked() ? 1 : 0;
  a.Input = cbAudioIn->currentIndex() == 1 ? 1 : 0;
  // The combo text is parsed back to a number; 4000 is used when it is not a whole number.
  a.SampleRate = NumberOr(cbSampleRate->currentText().toStdString(), 4000);
  a.LineInVolume = static_cast<uint8_t>(TBLineIn->value());
  a.LineOutVolume = static_cast<uint8_t>(TBLineOut->value());
  a.SoundAlarm = ChkSoundAlarm->isChecked() ? 1 : 0;
  a.SoundSensitivity = static_cast<uint8_t>(TBSoundSense->value());
  act.Record = ChkSndRec->isChecked() ? 1 : 0;
  act.AlarmOut = ChkSndOut->isChecked() ? 1 : 0;
  act.FtpSnapshot = ChkSndFtp->isChecked() ? 1 : 0;
  act.Email = ChkSndEmail->isChecked() ? 1 : 0;
}

void TDevSetup_Audio::ShowSound(const std::vector<int>& levels) {
  // The meter uses the sensitivity held in Dev, not the slider's unapplied value.
  pbSoundTouch->SetValues(dlg_.Copies().Dev.Audio.SoundSensitivity, levels);
}

void TDevSetup_Audio::BtnAppleAudioCfgClick() {
  // Change runs first so that Edit holds what the widgets show before ApplyAudio reads it.
  Change();
  RunApply(BtnAppleAudioCfg, [](TAxPlay& p, TDevSetupCopies& c) { return ApplyAudio(p, c); });
}

}  // namespace vzsdk
