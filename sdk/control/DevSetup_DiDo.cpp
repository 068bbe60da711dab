/*
 * Shows the alarm input and output levels and, for the digital-input alarm entry, the preset to
 * call and its four actions, all taken from Dev. Nothing is connected to the combos or checks;
 * only the apply button reads them. The two levels are written into Edit.DiDo, while the preset
 * and actions are copied into the apply lambda and passed to ApplyDiDo.
 */
#include "DevSetup_DiDo.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>

#include "class_FDevSetupDlg.h"
#include "vz_values.h"

namespace vzsdk {

TDevSetup_DiDo::TDevSetup_DiDo(TFDevSetupDlg& dlg) : TDevSetupPage(dlg, "TsDiDo") {
  CmbDI = AddCombo("CmbDI", "LblDI", QStringLiteral("Input active level:"), 0);
  CmbDO = AddCombo("CmbDO", "LblDO", QStringLiteral("Output active level:"), 1);
  CmbPreset = AddCombo("CmbPreset", "LblPreset", QStringLiteral("Call preset:"), 2);
  ChkDIRec = AddCheck("ChkDIRec", QStringLiteral("Record"), 3);
  ChkDIOut = AddCheck("ChkDIOut", QStringLiteral("Alarm output"), 3, 2);
  ChkDIFtp = AddCheck("ChkDIFtp", QStringLiteral("Upload by FTP"), 4);
  ChkDIEmail = AddCheck("ChkDIEmail", QStringLiteral("Send e-mail"), 4, 2);
  BtnAppleDiDo = AddApply("BtnAppleDiDo");
  Retranslate();
  connect(BtnAppleDiDo, &QPushButton::clicked, this, &TDevSetup_DiDo::BtnAppleDiDoClick);
}

void TDevSetup_DiDo::Retranslate() {
  const TPageLoading mark(loading_);
  // Both level combos use the same "High/Low" text; index i stands for level i.
  for (auto [c, key] : {std::pair{CmbDI, "CmbDI.Text"}, {CmbDO, "CmbDO.Text"}}) {
    const int i = c->currentIndex();
    c->clear();
    c->addItems(dlg_.Text(key, QStringLiteral("High/Low")).split(QLatin1Char('/')));
    c->setCurrentIndex(i);
  }
  // Index 0 is "None" and index n is preset n (1 ... 128), so the index equals the preset number.
  const int p = CmbPreset->currentIndex();
  CmbPreset->clear();
  CmbPreset->addItem(dlg_.Text("CmbPresetNone", QStringLiteral("None")));
  for (int i = 1; i <= 128; ++i) CmbPreset->addItem(QString::number(i));
  CmbPreset->setCurrentIndex(p);
}

void TDevSetup_DiDo::LoadPage() {
  const TPageLoading mark(loading_);
  const vz::TDevCfg& d = dlg_.Copies().Dev;
  CmbDI->setCurrentIndex(d.DiDo.DiActiveLevel == 1 ? 1 : 0);
  CmbDO->setCurrentIndex(d.DiDo.DoActiveLevel == 1 ? 1 : 0);
  // The entry is found through AlarmEntryOf for the digital-input alarm rather than by a fixed
  // index.
  const vz::TAlmAction& a = d.Alm.Actions[AlarmEntryOf(d.Alm, vz::Alm_DigitalInput)];
  // A preset above 128 has no item and is shown as None.
  CmbPreset->setCurrentIndex(a.PtzPreset <= 128 ? a.PtzPreset : 0);
  ChkDIRec->setChecked(a.Record != 0);
  ChkDIOut->setChecked(a.AlarmOut != 0);
  ChkDIFtp->setChecked(a.FtpSnapshot != 0);
  ChkDIEmail->setChecked(a.Email != 0);
}

void TDevSetup_DiDo::BtnAppleDiDoClick() {
  vz::TDiDoCfg& e = dlg_.Copies().Edit.DiDo;
  e.DiActiveLevel = CmbDI->currentIndex() == 1 ? 1 : 0;
  e.DoActiveLevel = CmbDO->currentIndex() == 1 ? 1 : 0;
  const bool rec = ChkDIRec->isChecked(), out = ChkDIOut->isChecked(), ftp = ChkDIFtp->isChecked(),
             mail = ChkDIEmail->isChecked();
  // currentIndex is -1 on an empty combo; max turns that into 0 (None).
  const int preset = std::max(0, CmbPreset->currentIndex());
  // The lambda captures copies of the values and never reads the widgets itself.
  RunApply(BtnAppleDiDo,
           [=](TAxPlay& p, TDevSetupCopies& c) { return ApplyDiDo(p, c, rec, out, preset, ftp, mail); });
}

}  // namespace vzsdk
