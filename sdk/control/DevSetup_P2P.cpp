/*
 * Peer-to-peer service page: on/off, UID, password and which stream is offered, plus up to four
 * server addresses that are only displayed. LoadPage fills the controls from the device copy; the
 * server edits are read-only and show addresses only when the record marks its own servers. Apply
 * builds a new record from the controls, keeps OwnServers and the shown server addresses, replaces
 * the Edit copy's P2P record with it and runs ApplyP2P.
 */
#include "DevSetup_P2P.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <cstring>

#include "DevSetupRules.h"
#include "class_FDevSetupDlg.h"

namespace vzsdk {

namespace {

// An address of 0 shows as an empty edit.
QString Dotted(uint32_t a) {
  if (a == 0) return QString();
  // Stored as the address's four bytes in network order.
  return QStringLiteral("%1.%2.%3.%4").arg(a & 0xFF).arg((a >> 8) & 0xFF).arg((a >> 16) & 0xFF).arg(a >> 24);
}

uint32_t FromDotted(const QString& t) {
  const QStringList p = t.split(QLatin1Char('.'));
  // Text that is not IPv4, including empty text, gives 0, which Dotted shows as empty again.
  if (!IsIPv4Text(t.toStdString())) return 0;
  // Inverse of Dotted: the first part goes into the lowest byte.
  return p[0].toUInt() | (p[1].toUInt() << 8) | (p[2].toUInt() << 16) | (p[3].toUInt() << 24);
}

}  // namespace

TDevSetup_P2P::TDevSetup_P2P(TFDevSetupDlg& dlg) : TDevSetupPage(dlg, "tsP2P") {
  ChkP2P = AddCheck("ChkP2P", QStringLiteral("P2P on"), 0);
  EdtP2PUID = AddEdit("EdtP2PUID", "LblP2PUID", QStringLiteral("UID:"), 1, 20);
  EdtP2PPsd = AddEdit("EdtP2PPsd", "LblP2PPsd", QStringLiteral("Password:"), 2, 8);
  cbP2PStreamType = AddCombo("cbP2PStreamType", "LblP2PStreamType", QStringLiteral("Stream:"), 3);
  // The four server edits go on rows 4 to 7 and are named with numbers 1 to 4.
  for (int i = 0; i < 4; ++i) {
    const QByteArray name = "EdtP2PServer" + QByteArray::number(i + 1);
    const QByteArray label = "LblP2PServer" + QByteArray::number(i + 1);
    EdtP2PServer[i] = AddEdit(name.constData(), label.constData(), QStringLiteral("Server %1:").arg(i + 1), 4 + i, 15);
    EdtP2PServer[i]->setReadOnly(true);
  }
  BtnAppleP2P = AddApply("BtnAppleP2P");
  Retranslate();
  connect(BtnAppleP2P, &QPushButton::clicked, this, &TDevSetup_P2P::BtnAppleP2PClick);
}

void TDevSetup_P2P::Retranslate() {
  const int i = cbP2PStreamType->currentIndex();
  cbP2PStreamType->clear();
  cbP2PStreamType->addItems(
      dlg_.Text("cbP2PStreamType.Text", QStringLiteral("Pri.stream/Sec.stream")).split(QLatin1Char('/')));
  cbP2PStreamType->setCurrentIndex(i);
}

void TDevSetup_P2P::LoadPage() {
  const vz::TP2PCfg& p = dlg_.Copies().Dev.P2P;
  ChkP2P->setChecked(p.Active != 0);
  EdtP2PUID->setText(Shown(p.Uid));
  EdtP2PPsd->setText(Shown(p.Password));
  // StreamIndex 1 selects the second stream; any other value shows the main stream.
  cbP2PStreamType->setCurrentIndex(p.StreamIndex == 1 ? 1 : 0);
  for (int i = 0; i < 4; ++i) {
    // Without own servers the edits are cleared and disabled.
    EdtP2PServer[i]->setText(p.OwnServers != 0 ? Dotted(p.Servers[i]) : QString());
    EdtP2PServer[i]->setEnabled(p.OwnServers != 0);
  }
}

void TDevSetup_P2P::BtnAppleP2PClick() {
  // The UID is required only while P2P is on.
  if (ChkP2P->isChecked() && !RequiredBox(EdtP2PUID, "LblP2PUID")) return;
  // Value-initialised, so any field not set below is zero in the new record.
  vz::TP2PCfg fresh{};
  fresh.Active = ChkP2P->isChecked() ? 1 : 0;
  if (!Store(fresh.Uid, EdtP2PUID) || !Store(fresh.Password, EdtP2PPsd)) return;
  // An empty combo (index -1) is stored as stream 0.
  fresh.StreamIndex = static_cast<uint8_t>(std::max(0, cbP2PStreamType->currentIndex()));
  // OwnServers comes from the Edit copy, since no control on this page changes it.
  fresh.OwnServers = dlg_.Copies().Edit.P2P.OwnServers;
  if (fresh.OwnServers != 0) {
    // The edits are read-only, so this rebuilds the addresses LoadPage showed; an empty edit gives
    // 0.
    for (int i = 0; i < 4; ++i) fresh.Servers[i] = FromDotted(EdtP2PServer[i]->text());
  }
  // The whole P2P record in the Edit copy is replaced, not merged.
  dlg_.Copies().Edit.P2P = fresh;
  RunApply(BtnAppleP2P, [](TAxPlay& p, TDevSetupCopies& c) { return ApplyP2P(p, c); });
}

}  // namespace vzsdk
