/*
 * Device-information and network page: identity fields, time zone, address mode, addresses, PPPoE,
 * dynamic DNS, UPnP, ports and the built-in DHCP server. LoadPage fills the edits from the device
 * copy and then runs the two combo handlers so enabled and visible controls match the loaded
 * values. Nothing is written while editing; the apply button calls WriteEdit, which checks the
 * inputs in order, writes them into the Edit copy and stops at the first failure. Only on success
 * does RunApply send the Edit copy through ApplyDevInfoNet.
 */
#include "DevSetup_Net.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "DevSetupRules.h"
#include "class_FDevSetupDlg.h"

namespace vzsdk {

namespace {

// Time-zone combo index minus this gives the zone in hours: the list runs from -12 to +13, so
// index 0 is GMT-12 and index 20 is GMT+8.
constexpr int kZoneOffset = 12;
// For this provider the server edit replaces the account and password edits, and the server text
// is stored in the account field.
constexpr int kMyDdns = 2;  // the self-hosted provider: server and domain only

}  // namespace

TDevSetup_Net::TDevSetup_Net(TFDevSetupDlg& dlg) : TDevSetupPage(dlg, "tsNetCfg") {
  int r = 0;
  EdtModel = AddEdit("EdtModel", "LblModel", QStringLiteral("Model:"), r, 11);
  EdtModel->setReadOnly(true);
  // r++ on the second control of a row moves to the next row, so each row holds a left and a right
  // pair of fields.
  EdtSerial = AddEdit("EdtSerial", "LblSerial", QStringLiteral("Serial No.:"), r++, 8, 2);
  EdtSerial->setReadOnly(true);
  EdtSoftVer = AddEdit("EdtSoftVer", "LblSoftVer", QStringLiteral("Software version:"), r, 19);
  EdtSoftVer->setReadOnly(true);
  EdtFileVer = AddEdit("EdtFileVer", "LblFileVer", QStringLiteral("File version:"), r++, 19, 2);
  EdtFileVer->setReadOnly(true);
  EdtDevName = AddEdit("EdtDevName", "LblDevName", QStringLiteral("Device name:"), r, 19);
  CmbTimeZone = AddCombo("CmbTimeZone", "LblTimeZone", QStringLiteral("Time zone:"), r++, 2);
  for (int z = -12; z <= 13; ++z) {
    if (z == 0) {
      CmbTimeZone->addItem(QStringLiteral("(GMT)"));
    } else {
      // Zone -5 gives "(GMT-05:00)" and zone 8 gives "(GMT+08:00)"; zone 0 gets its own text, so
      // the list has 26 items.
      CmbTimeZone->addItem(QStringLiteral("(GMT%1%2:00)").arg(z < 0 ? '-' : '+').arg(std::abs(z), 2, 10, QLatin1Char('0')));
    }
  }
  CmbAddrMode = AddCombo("CmbAddrMode", "LblAddrMode", QStringLiteral("Address:"), r++);
  EdtIP = AddEdit("EdtIP", "LblIP", QStringLiteral("IP address:"), r, 15);
  EdtMac = AddEdit("EdtMac", "LblMac", QStringLiteral("MAC address:"), r++, 17, 2);
  EdtMac->setReadOnly(true);
  EdtMask = AddEdit("EdtMask", "LblMask", QStringLiteral("Subnet mask:"), r, 15);
  EdtGateway = AddEdit("EdtGateway", "LblGateway", QStringLiteral("Gateway:"), r++, 15, 2);
  EdtDns = AddEdit("EdtDns", "LblDns", QStringLiteral("DNS server:"), r++, 15);
  ChkPPPoE = AddCheck("ChkPPPoE", QStringLiteral("PPPoE start automatically"), r);
  LblPPPoE = AddLabel("LblPPPoE", QStringLiteral("PPPoE dials the internet connection itself."), r++, 2);
  EdtPPPoEUser = AddEdit("EdtPPPoEUser", "LblPPPoEUser", QStringLiteral("PPPoE account:"), r, 39);
  EdtPPPoEPsd = AddEdit("EdtPPPoEPsd", "LblPPPoEPsd", QStringLiteral("PPPoE password:"), r++, 39, 2);
  EdtPPPoEPsd->setEchoMode(QLineEdit::Password);
  ChkDDNS = AddCheck("ChkDDNS", QStringLiteral("Dynamic DNS"), r);
  CmbDDNS = AddCombo("CmbDDNS", "LblDDNS", QStringLiteral("Provider:"), r++, 2);
  EdtDDNSDomain = AddEdit("EdtDDNSDomain", "LblDDNSDomain", QStringLiteral("Domain:"), r, 39);
  EdtDDNSServer = AddEdit("EdtDDNSServer", "LblDDNSServer", QStringLiteral("Server:"), r++, 39, 2);
  EdtDDNSUser = AddEdit("EdtDDNSUser", "LblDDNSUser", QStringLiteral("Account:"), r, 39);
  EdtDDNSPsd = AddEdit("EdtDDNSPsd", "LblDDNSPsd", QStringLiteral("Password:"), r++, 39, 2);
  EdtDDNSPsd->setEchoMode(QLineEdit::Password);
  ChkUPnP = AddCheck("ChkUPnP", QStringLiteral("UPnP"), r);
  ChkDHCPServer = AddCheck("ChkDHCPServer", QStringLiteral("Built-in DHCP server"), r++, 2);
  EdtWebPort = AddEdit("EdtWebPort", "LblWebPort", QStringLiteral("Web port:"), r, 5);
  EdtDataPort = AddEdit("EdtDataPort", "LblDataPort", QStringLiteral("Data port:"), r++, 5, 2);
  EdtRtspPort = AddEdit("EdtRtspPort", "LblRtspPort", QStringLiteral("RTSP port:"), r++, 5);
  // Each validator is parented to its edit, so it is deleted together with it.
  for (QLineEdit* e : {EdtWebPort, EdtDataPort, EdtRtspPort}) e->setValidator(new QIntValidator(0, 65535, e));
  BtnAppleDevInfo = AddApply("BtnAppleDevInfo");
  Retranslate();

  connect(BtnAppleDevInfo, &QPushButton::clicked, this, &TDevSetup_Net::BtnAppleDevInfoClick);
  connect(CmbAddrMode, &QComboBox::currentIndexChanged, this, &TDevSetup_Net::CmbAddrModeChange);
  connect(CmbDDNS, &QComboBox::currentIndexChanged, this, &TDevSetup_Net::CmbDDNSChange);
  for (QLineEdit* e : {EdtIP, EdtMask, EdtGateway, EdtDns}) {
    // Only the four IPv4 edits are checked on leaving them, always with mac set to false.
    connect(e, &QLineEdit::editingFinished, this, [this, e] { AddressExit(e, false); });
  }
}

void TDevSetup_Net::Retranslate() {
  const TPageLoading mark(loading_);
  // Rebuilding the items resets the selection, so both indexes are saved and put back.
  const int mode = CmbAddrMode->currentIndex();
  CmbAddrMode->clear();
  CmbAddrMode->addItems(dlg_.Text("CmbAddrMode.Text", QStringLiteral("Static/DHCP")).split(QLatin1Char('/')));
  CmbAddrMode->setCurrentIndex(mode);
  const int ddns = CmbDDNS->currentIndex();
  CmbDDNS->clear();
  // Three public dynamic-DNS services and the self-hosted one at index 2.
  CmbDDNS->addItems({QStringLiteral("DynDNS"), QStringLiteral("No-IP"), QStringLiteral("MyDDNS"),
                     QStringLiteral("DNSExit")});
  CmbDDNS->setCurrentIndex(ddns);
}

void TDevSetup_Net::LoadPage() {
  const TPageLoading mark(loading_);
  const vz::TDevInfo& d = dlg_.Copies().Dev.DevInfo;
  const vz::TNetCfg& n = dlg_.Copies().Dev.Net;
  EdtModel->setText(Shown(d.Model));
  EdtFileVer->setText(Shown(d.FileVer));
  EdtSoftVer->setText(Shown(d.SoftVer));
  // The serial number is shown as eight uppercase hex digits, e.g. 0x1A2B gives "00001A2B".
  EdtSerial->setText(QStringLiteral("%1").arg(d.Serial, 8, 16, QLatin1Char('0')).toUpper());
  EdtDevName->setText(Shown(d.DevName));
  // The stored zone is shifted by kZoneOffset and clamped into the list, e.g. -5 gives index 7.
  CmbTimeZone->setCurrentIndex(std::clamp(d.TimeZone + kZoneOffset, 0, CmbTimeZone->count() - 1));
  // AddrMode 1 selects the second item (DHCP); any other value shows static addressing.
  CmbAddrMode->setCurrentIndex(n.AddrMode == 1 ? 1 : 0);
  EdtIP->setText(Shown(n.IP));
  EdtMac->setText(Shown(n.Mac));
  EdtMask->setText(Shown(n.Mask));
  EdtGateway->setText(Shown(n.Gateway));
  EdtDns->setText(Shown(n.Dns));
  ChkPPPoE->setChecked(n.PppoeAuto != 0);
  EdtPPPoEUser->setText(Shown(n.PppoeAccount));
  EdtPPPoEPsd->setText(Shown(n.PppoePassword));
  ChkDDNS->setChecked(n.DdnsActive != 0);
  // A provider number outside the list falls back to the first provider.
  CmbDDNS->setCurrentIndex(n.DdnsProvider >= 0 && n.DdnsProvider < CmbDDNS->count() ? n.DdnsProvider : 0);
  EdtDDNSDomain->setText(Shown(n.DdnsDomain));
  EdtDDNSUser->setText(Shown(n.DdnsAccount));
  // The server edit shows the account field because for the self-hosted provider WriteEdit stores
  // the server text there.
  EdtDDNSServer->setText(Shown(n.DdnsAccount));
  EdtDDNSPsd->setText(Shown(n.DdnsPassword));
  ChkUPnP->setChecked(n.UpnpActive != 0);
  ChkDHCPServer->setChecked(n.DhcpServer != 0);
  EdtWebPort->setText(QString::number(n.WebPort));
  EdtDataPort->setText(QString::number(n.DataPort));
  EdtRtspPort->setText(QString::number(n.RtspPort));
  // Both handlers are called by hand because the index may not have changed, and then no signal
  // fires.
  CmbAddrModeChange();
  CmbDDNSChange();
}

void TDevSetup_Net::CmbAddrModeChange() {
  // The address edits can be edited only in static mode; with DHCP they are disabled, which also
  // turns off AddressExit and the checks in WriteEdit.
  const bool manual = CmbAddrMode->currentIndex() == 0;
  for (QLineEdit* e : {EdtIP, EdtMask, EdtGateway, EdtDns}) e->setEnabled(manual);
}

void TDevSetup_Net::CmbDDNSChange() {
  const bool own = CmbDDNS->currentIndex() == kMyDdns;
  EdtDDNSServer->setVisible(own);
  findChild<QLabel*>(QStringLiteral("LblDDNSServer"))->setVisible(own);
  // The labels are found by the names given to AddEdit in the constructor.
  for (const char* name : {"LblDDNSUser", "LblDDNSPsd"}) findChild<QLabel*>(QLatin1String(name))->setVisible(!own);
  EdtDDNSUser->setVisible(!own);
  EdtDDNSPsd->setVisible(!own);
}

void TDevSetup_Net::AddressExit(QLineEdit* edit, bool mac) {
  // Disabled edits (DHCP mode) and changes made while loading are not checked.
  if (Loading() || !edit->isEnabled()) return;
  const std::string text = edit->text().toStdString();
  // An empty gateway or DNS is allowed; an empty IP address or mask is reported as invalid.
  if (text.empty() && edit != EdtIP && edit != EdtMask) return;
  if (mac ? IsMacText(text) : IsIPv4Text(text)) return;
  dlg_.ShowBox(mac ? dlg_.Text("Msg_BadMac", QStringLiteral("Not a valid MAC address!"))
                   : dlg_.Text("Msg_BadIP", QStringLiteral("Not a valid IP address!")));
  // Focus goes back to the edit so the user corrects it before moving on.
  edit->setFocus();
}

bool TDevSetup_Net::WriteEdit() {
  vz::TDevCfg& e = dlg_.Copies().Edit;
  // Each check returns at the first failure; fields stored before that point stay in the Edit
  // copy.
  if (!Required(EdtDevName, "LblDevName") || !Store(e.DevInfo.DevName, EdtDevName)) return false;
  // Inverse of the LoadPage mapping: index 20 is stored as zone 8.
  e.DevInfo.TimeZone = static_cast<int8_t>(CmbTimeZone->currentIndex() - kZoneOffset);
  const bool manual = CmbAddrMode->currentIndex() == 0;
  if (manual) {
    for (QLineEdit* a : {EdtIP, EdtMask, EdtGateway, EdtDns}) {
      const std::string t = a->text().trimmed().toStdString();
      const bool required = a == EdtIP || a == EdtMask;
      // IP and mask must be valid IPv4 text; gateway and DNS may be empty but must be valid if
      // filled in.
      if ((required || !t.empty()) && !IsIPv4Text(t)) {
        dlg_.ShowMsg(dlg_.Text("Msg_BadIP", QStringLiteral("Not a valid IP address!")));
        a->setFocus();
        return false;
      }
    }
  }
  e.Net.AddrMode = manual ? 0 : 1;
  // In DHCP mode the address text is stored without any IPv4 check.
  if (!Store(e.Net.IP, EdtIP) || !Store(e.Net.Mac, EdtMac) || !Store(e.Net.Mask, EdtMask) ||
      !Store(e.Net.Gateway, EdtGateway) || !Store(e.Net.Dns, EdtDns))
    return false;
  e.Net.PppoeAuto = ChkPPPoE->isChecked() ? 1 : 0;
  // Account and password are required only when PPPoE starts automatically; they are stored either
  // way.
  if (ChkPPPoE->isChecked() &&
      (!Required(EdtPPPoEUser, "LblPPPoEUser") || !Required(EdtPPPoEPsd, "LblPPPoEPsd")))
    return false;
  if (!Store(e.Net.PppoeAccount, EdtPPPoEUser) || !Store(e.Net.PppoePassword, EdtPPPoEPsd)) return false;
  e.Net.DdnsActive = ChkDDNS->isChecked() ? 1 : 0;
  // With dynamic DNS off, the provider and its fields in the Edit copy keep their earlier values.
  if (ChkDDNS->isChecked()) {
    e.Net.DdnsProvider = CmbDDNS->currentIndex();
    if (CmbDDNS->currentIndex() == kMyDdns) {
      if (!Required(EdtDDNSServer, "LblDDNSServer") || !Required(EdtDDNSDomain, "LblDDNSDomain")) return false;
      // Here the server text goes into the account field and the password is not touched.
      if (!Store(e.Net.DdnsAccount, EdtDDNSServer) || !Store(e.Net.DdnsDomain, EdtDDNSDomain)) return false;
    } else {
      if (!Required(EdtDDNSDomain, "LblDDNSDomain") || !Required(EdtDDNSUser, "LblDDNSUser") ||
          !Required(EdtDDNSPsd, "LblDDNSPsd"))
        return false;
      if (!Store(e.Net.DdnsDomain, EdtDDNSDomain) || !Store(e.Net.DdnsAccount, EdtDDNSUser) ||
          !Store(e.Net.DdnsPassword, EdtDDNSPsd))
        return false;
    }
  }
  e.Net.UpnpActive = ChkUPnP->isChecked() ? 1 : 0;
  // 80, 2000 and 554 are the fallback values handed to PortOr for the web, data and RTSP ports.
  e.Net.WebPort = PortOr(EdtWebPort->text().toStdString(), 80);
  e.Net.DataPort = PortOr(EdtDataPort->text().toStdString(), 2000);
  e.Net.RtspPort = PortOr(EdtRtspPort->text().toStdString(), 554);
  e.Net.DhcpServer = ChkDHCPServer->isChecked() ? 1 : 0;
  return true;
}

void TDevSetup_Net::BtnAppleDevInfoClick() {
  // Nothing is sent unless every field passed its check.
  if (!WriteEdit()) return;
  RunApply(BtnAppleDevInfo, [](TAxPlay& p, TDevSetupCopies& c) { return ApplyDevInfoNet(p, c); });
}

}  // namespace vzsdk
