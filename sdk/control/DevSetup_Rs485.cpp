/*
 * Shows and edits the serial port and the PTZ settings of channel 0. LoadPage fills the combos
 * from the Dev copy. Port combo changes write the Edit copy at once through PortChange. The apply
 * button also copies the PTZ choices into Edit, then RunApply sends them with ApplyRs485.
 */
#include "DevSetup_Rs485.h"

#include <QComboBox>
#include <QPushButton>

#include "DevSetupRules.h"
#include "class_FDevSetupDlg.h"
#include "vz_fields.h"

namespace vzsdk {

TDevSetup_Rs485::TDevSetup_Rs485(TFDevSetupDlg& dlg) : TDevSetupPage(dlg, "tsRs485Cfg") {
  CmbBaud = AddCombo("CmbBaud", "LblBaud", QStringLiteral("Baud rate:"), 0);
  CmbBaud->addItems({QStringLiteral("1200"), QStringLiteral("2400"), QStringLiteral("4800"), QStringLiteral("9600"),
                     QStringLiteral("19200"), QStringLiteral("38400")});
  CmbDataBits = AddCombo("CmbDataBits", "LblDataBits", QStringLiteral("Data bits:"), 1);
  CmbDataBits->addItems({QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7"), QStringLiteral("8")});
  CmbParity = AddCombo("CmbParity", "LblParity", QStringLiteral("Parity:"), 2);
  CmbParity->addItems({QStringLiteral("N"), QStringLiteral("O"), QStringLiteral("E")});
  CmbStopBits = AddCombo("CmbStopBits", "LblStopBits", QStringLiteral("Stop bits:"), 3);
  CmbStopBits->addItems({QStringLiteral("1"), QStringLiteral("1.5"), QStringLiteral("2")});
  CmbProtocol = AddCombo("CmbProtocol", "LblProtocol", QStringLiteral("PTZ protocol:"), 4);
  CmbPtzAddr = AddCombo("CmbPtzAddr", "LblPtzAddr", QStringLiteral("PTZ address:"), 5);
  for (int i = 1; i <= 128; ++i) CmbPtzAddr->addItem(QString::number(i));
  CmbPtzSpeed = AddCombo("CmbPtzSpeed", "LblPtzSpeed", QStringLiteral("PTZ speed:"), 6);
  for (int i = 1; i <= 63; ++i) CmbPtzSpeed->addItem(QString::number(i));
  BtnAppleRs485Cfg = AddApply("BtnAppleRs485Cfg");
  // Only the four port combos are wired; protocol, address and speed reach Edit only on apply.
  for (QComboBox* c : {CmbBaud, CmbDataBits, CmbParity, CmbStopBits})
    connect(c, &QComboBox::currentIndexChanged, this, &TDevSetup_Rs485::PortChange);
  connect(BtnAppleRs485Cfg, &QPushButton::clicked, this, &TDevSetup_Rs485::BtnAppleRs485CfgClick);
}

void TDevSetup_Rs485::LoadPage() {
  const TPageLoading mark(loading_);
  const vz::TRs485Cfg& r = dlg_.Copies().Dev.Rs485;
  // A baud rate missing from the list makes findText return -1, which max turns into the first
  // entry, 1200.
  CmbBaud->setCurrentIndex(std::max(0, CmbBaud->findText(QString::number(r.Baud))));
  CmbDataBits->setCurrentIndex(std::max(0, CmbDataBits->findText(QString::number(r.DataBits))));
  CmbParity->setCurrentIndex(r.Parity >= 0 && r.Parity < 3 ? r.Parity : 0);
  CmbStopBits->setCurrentIndex(r.StopBits >= 0 && r.StopBits < 3 ? r.StopBits : 0);
  // The protocol list is rebuilt on every load, since its names can come from the device.
  CmbProtocol->clear();
  // The device's own protocol names when it lists any: never more than fit.
  const int names = std::clamp(r.ProtocolCount, 0, vz::kPtzProtocolNames);
  for (int i = 0; i < names; ++i) CmbProtocol->addItem(Shown(r.ProtocolNames[i]));
  if (names == 0) CmbProtocol->addItems({QStringLiteral("Pelc_P"), QStringLiteral("Pelc_D")});
  CmbProtocol->setCurrentIndex(r.Ptz[0].Protocol < CmbProtocol->count() ? r.Ptz[0].Protocol : 0);
  // The address is kept 1-based while the list starts at "1": an address of 0 clamps to 1 and
  // shows index 0, and 200 clamps to 128 and shows index 127.
  CmbPtzAddr->setCurrentIndex(std::clamp<int>(r.Ptz[0].Addr, 1, 128) - 1);
  CmbPtzSpeed->setCurrentIndex(std::clamp<int>(r.Ptz[0].Speed, 1, 63) - 1);
}

void TDevSetup_Rs485::PortChange() {
  // Skipped while LoadPage sets the combos, so showing the Dev values does not write them into
  // Edit.
  if (Loading()) return;
  vz::TRs485Cfg& r = dlg_.Copies().Edit.Rs485;
  // Baud and data bits are read back from the item text, with 2400 and 8 given to NumberOr as the
  // fallbacks; parity and stop bits are stored as list indexes.
  r.Baud = NumberOr(CmbBaud->currentText().toStdString(), 2400);
  r.DataBits = NumberOr(CmbDataBits->currentText().toStdString(), 8);
  r.Parity = std::max(0, CmbParity->currentIndex());
  r.StopBits = std::max(0, CmbStopBits->currentIndex());
}

void TDevSetup_Rs485::BtnAppleRs485CfgClick() {
  // PortChange runs first, so Edit holds the shown port values even if no combo changed since
  // loading.
  PortChange();
  vz::TPtzEntry& p = dlg_.Copies().Edit.Rs485.Ptz[0];
  // Adding 1 undoes the subtraction in LoadPage, giving 1 to 128 and 1 to 63, which fit the
  // uint8_t fields.
  p.Addr = static_cast<uint8_t>(CmbPtzAddr->currentIndex() + 1);
  p.Protocol = static_cast<uint8_t>(std::max(0, CmbProtocol->currentIndex()));
  p.Speed = static_cast<uint8_t>(CmbPtzSpeed->currentIndex() + 1);
  RunApply(BtnAppleRs485Cfg, [](TAxPlay& pl, TDevSetupCopies& c) { return ApplyRs485(pl, c); });
}

}  // namespace vzsdk
