/*
 * Builds and drives the Wi-Fi settings page. The constructor lays the widgets on the page grid and
 * connects their signals. LoadPage reads the record from the device through dlg_.Exchange, and
 * Show then fills the widgets from the Dev copy. ModeClick and EncryptChange decide which fields
 * are enabled or visible for the chosen mode and encryption. The survey and remembered-list
 * requests run in Exchange's first callback and fill their lists in the second. survey_ keeps the
 * last survey rows in list order, so a selection or an apply can read a row back by its index.
 * Apply first validates the widgets and writes them into the Edit copy through WriteEdit, and only
 * then runs ApplyWiFi.
 */
#include "DevSetup_WiFi.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <memory>

#include "class_AxPlay.h"
#include "class_FDevSetupDlg.h"
#include "vz_fieldrules.h"

namespace vzsdk {

namespace {

// These tables are indexed by the 0..2 codes carried in survey rows and are used only to label the
// survey list's cells.
const char* const kEncryptions[] = {"None", "WEP", "WPA"};
const char* const kWepAuth[] = {"AUTO", "OPEN", "SHARED"};
const char* const kWpaAuth[] = {"AUTO", "WPA-PSK", "WPA2-PSK"};
const char* const kCiphers[] = {"AUTO", "TKIP", "AES"};

// Any index outside 0..2 gives an empty string, so an unknown code from the device shows as a
// blank cell instead of reading past the array.
QString Name(const char* const (&names)[3], int i) { return i >= 0 && i < 3 ? QLatin1String(names[i]) : QString(); }

// The signal glyph of a survey row: 0 ... 4 bars.
QString Bars(int icon) { return QString(std::clamp(icon, 0, 4) + 1, QChar(0x2582 + std::clamp(icon, 0, 4))); }

}  // namespace

TDevSetup_WiFi::TDevSetup_WiFi(TFDevSetupDlg& dlg) : TDevSetupPage(dlg, "tsWiFiCfg") {
  ChkWiFi = AddCheck("ChkWiFi", QStringLiteral("Wi-Fi on"), 0);
  rbSTA = new QRadioButton(QStringLiteral("STA"), this);
  rbSTA->setObjectName(QStringLiteral("rbSTA"));
  rbAP = new QRadioButton(QStringLiteral("AP"), this);
  rbAP->setObjectName(QStringLiteral("rbAP"));
  grid_->addWidget(rbSTA, 0, 2);
  grid_->addWidget(rbAP, 0, 3);
  EdtAPSSID = AddEdit("EdtAPSSID", "LblAPSSID", QStringLiteral("AP SSID:"), 1, 29);
  EdtAPPsd = AddEdit("EdtAPPsd", "LblAPPsd", QStringLiteral("AP password:"), 1, 29, 2);
  EdtSTASSID = AddEdit("EdtSTASSID", "LblSTASSID", QStringLiteral("SSID:"), 2, 31);
  cbWifiEncryptType = AddCombo("cbWifiEncryptType", "LblWifiEncryptType", QStringLiteral("Encryption:"), 2, 2);
  EdtWifiKey = AddEdit("EdtWifiKey", "LblWifiKey", QStringLiteral("Key:"), 3, 63);
  cbwepAuth = AddCombo("cbwepAuth", "LblwepAuth", QStringLiteral("Authentication:"), 3, 2);
  cbwpaAuth = AddCombo("cbwpaAuth", "LblwpaAuth", QStringLiteral("Authentication:"), 4, 2);
  cbwpaEnc = AddCombo("cbwpaEnc", "LblwpaEnc", QStringLiteral("Cipher:"), 4);
  // Only the WPA combos are filled here. The encryption and WEP authentication combos are filled
  // in Retranslate, because their item text comes from the translation table.
  for (const char* a : kWpaAuth) cbwpaAuth->addItem(QLatin1String(a));
  for (const char* c : kCiphers) cbwpaEnc->addItem(QLatin1String(c));
  lvWifi = new QTreeWidget(this);
  lvWifi->setObjectName(QStringLiteral("lvWifi"));
  lvWifi->setRootIsDecorated(false);
  lvWifi->setHeaderLabels({QStringLiteral("SSID"), QStringLiteral("Type"), QStringLiteral("Encryption"),
                           QStringLiteral("Auth"), QStringLiteral("Cipher"), QStringLiteral("Signal")});
  grid_->addWidget(lvWifi, 5, 0, 1, 4);
  BtnWIFISearch = AddButton("BtnWIFISearch", QStringLiteral("Search"), 6, 0);
  btnwifiSTALstGet = AddButton("btnwifiSTALstGet", QStringLiteral("Remembered"), 6, 1);
  btnwifiSTALstDel = AddButton("btnwifiSTALstDel", QStringLiteral("Forget"), 6, 2);
  lvSTALst = new QTreeWidget(this);
  lvSTALst->setObjectName(QStringLiteral("lvSTALst"));
  lvSTALst->setRootIsDecorated(false);
  lvSTALst->setHeaderLabels(
      {QStringLiteral("SSID"), QStringLiteral("Encryption"), QStringLiteral("Auth"), QStringLiteral("Cipher")});
  lvSTALst->setMaximumHeight(90);
  grid_->addWidget(lvSTALst, 7, 0, 1, 4);
  // The version test is made once, at construction, from the cached device info. The
  // remembered-network buttons stay disabled on devices whose software is not above V2.127.
  const bool remembered = vz::SoftVerAbove(dlg_.Copies().Dev.DevInfo, "V2.127");
  btnwifiSTALstGet->setEnabled(remembered);
  btnwifiSTALstDel->setEnabled(remembered);
  BtnAppleWiFiCfg = AddApply("BtnAppleWiFiCfg");
  // This runs before the signals are connected, so filling the combos does not call EncryptChange
  // while the page is still being built.
  Retranslate();
  connect(rbSTA, &QRadioButton::toggled, this, &TDevSetup_WiFi::ModeClick);
  connect(cbWifiEncryptType, &QComboBox::currentIndexChanged, this, &TDevSetup_WiFi::EncryptChange);
  connect(lvWifi, &QTreeWidget::itemSelectionChanged, this, &TDevSetup_WiFi::lvWifiSelect);
  connect(BtnWIFISearch, &QPushButton::clicked, this, &TDevSetup_WiFi::BtnWIFISearchClick);
  connect(btnwifiSTALstGet, &QPushButton::clicked, this, &TDevSetup_WiFi::btnwifiSTALstGetClick);
  connect(btnwifiSTALstDel, &QPushButton::clicked, this, &TDevSetup_WiFi::btnwifiSTALstDelClick);
  connect(BtnAppleWiFiCfg, &QPushButton::clicked, this, &TDevSetup_WiFi::BtnAppleWiFiCfgClick);
}

void TDevSetup_WiFi::Retranslate() {
  const TPageLoading mark(loading_);
  // clear() resets a combo's index to -1, so the indices are saved first and restored once the
  // translated items are back. A language switch therefore keeps the selection.
  const int e = cbWifiEncryptType->currentIndex(), a = cbwepAuth->currentIndex();
  cbWifiEncryptType->clear();
  cbWifiEncryptType->addItems(dlg_.Text("cbWifiEncryptType.Text", QStringLiteral("None/WEP/WPA")).split(QLatin1Char('/')));
  cbwepAuth->clear();
  cbwepAuth->addItems(dlg_.Text("cbwepAuth.Text", QStringLiteral("AUTO/OPEN/SHARED")).split(QLatin1Char('/')));
  cbWifiEncryptType->setCurrentIndex(e);
  cbwepAuth->setCurrentIndex(a);
}

void TDevSetup_WiFi::LoadPage() {
  Show();
  // The record is read from the device itself, not from the cache.
  dlg_.Exchange(
      [](TAxPlay& p, TDevSetupCopies& c) {
        // The record starts zero-initialised. If the read fails, the lambda returns before either
        // copy is touched, and Show still runs afterwards with the unchanged Dev copy.
        vz::TWiFiCfg w{};
        if (!p.GetWiFiCfg(&w, false)) return false;
        // Dev and Edit both receive the fresh record, so later edits start from what the device
        // actually holds.
        c.Dev.WiFi = w;
        c.Edit.WiFi = w;
        return true;
      },
      [this](bool) { Show(); });
}

void TDevSetup_WiFi::Show() {
  const TPageLoading mark(loading_);
  const vz::TWiFiCfg& w = dlg_.Copies().Dev.WiFi;
  ChkWiFi->setChecked(w.Active != 0);
  rbAP->setChecked(w.Mode == 1);
  rbSTA->setChecked(w.Mode != 1);
  EdtAPSSID->setText(Shown(w.ApSsid));
  EdtAPPsd->setText(Shown(w.ApPassword));
  EdtSTASSID->setText(Shown(w.StaSsid));
  cbWifiEncryptType->setCurrentIndex(w.Encryption >= 0 && w.Encryption <= 2 ? w.Encryption : 0);
  EdtWifiKey->setText(Shown(w.StaKey));
  // An out-of-range code falls back to index 0. The same Auth value goes into both authentication
  // combos, because EncryptChange shows only the pair that matches the encryption.
  const int auth = w.Auth >= 0 && w.Auth <= 2 ? w.Auth : 0;
  cbwepAuth->setCurrentIndex(auth);
  cbwpaAuth->setCurrentIndex(auth);
  cbwpaEnc->setCurrentIndex(w.Cipher >= 0 && w.Cipher <= 2 ? w.Cipher : 0);
  // These are called explicitly because setChecked or setCurrentIndex with an unchanged value
  // emits no signal. Calling ModeClick before EncryptChange leaves the key field's final state to
  // the encryption rule.
  ModeClick();
  EncryptChange();
}

// AP mode enables only the two access-point edits. Station mode enables the station fields, the
// survey list and the search button.
void TDevSetup_WiFi::ModeClick() {
  const bool ap = rbAP->isChecked();
  for (QWidget* w : std::initializer_list<QWidget*>{EdtAPSSID, EdtAPPsd}) w->setEnabled(ap);
  for (QWidget* w : std::initializer_list<QWidget*>{EdtSTASSID, cbWifiEncryptType, EdtWifiKey, cbwepAuth, cbwpaAuth,
                                                    cbwpaEnc, lvWifi, BtnWIFISearch})
    w->setEnabled(!ap);
}

// An index of -1 (an empty combo) matches neither WEP nor WPA, so every authentication and cipher
// widget is hidden.
void TDevSetup_WiFi::EncryptChange() {
  const int e = cbWifiEncryptType->currentIndex();
  cbwepAuth->setVisible(e == weWEP);
  findChild<QWidget*>(QStringLiteral("LblwepAuth"))->setVisible(e == weWEP);
  for (const char* n : {"LblwpaAuth", "LblwpaEnc"}) findChild<QWidget*>(QLatin1String(n))->setVisible(e == weWPA);
  cbwpaAuth->setVisible(e == weWPA);
  cbwpaEnc->setVisible(e == weWPA);
  // The key is editable only in station mode and only when some encryption is chosen.
  EdtWifiKey->setEnabled(e != weNone && !rbAP->isChecked());
}

// survey_ is replaced together with the tree, one item per row in the same order. This is what
// lets lvWifiSelect and WriteEdit map a tree index back to its row.
void TDevSetup_WiFi::ShowSurvey(const std::vector<TSurveyRow>& rows) {
  survey_ = rows;
  lvWifi->clear();
  for (const TSurveyRow& r : rows) {
    auto* it = new QTreeWidgetItem(lvWifi);
    it->setText(0, QString::fromStdString(r.Ssid));
    it->setText(1, r.NetType == 1 ? QStringLiteral("Adhoc") : QStringLiteral("Infra"));
    it->setText(2, Name(kEncryptions, r.Encryption));
    // The Auth column reads the WEP or the WPA name table according to the row's encryption and
    // stays empty for no encryption. The Cipher column is filled only for WPA.
    it->setText(3, r.Encryption == weWEP ? Name(kWepAuth, r.Auth) : r.Encryption == weWPA ? Name(kWpaAuth, r.Auth) : QString());
    it->setText(4, r.Encryption == weWPA ? Name(kCiphers, r.Cipher) : QString());
    it->setText(5, Bars(r.SignalIcon));
  }
}

void TDevSetup_WiFi::lvWifiSelect() {
  // indexOfTopLevelItem returns -1 when nothing is current, and the bounds check also covers a
  // tree that was changed after the last survey.
  const int i = lvWifi->indexOfTopLevelItem(lvWifi->currentItem());
  if (i < 0 || i >= static_cast<int>(survey_.size())) return;
  const TSurveyRow& r = survey_[static_cast<std::size_t>(i)];
  // The SSID is cut to the edit's maximum length, because setText would not enforce that limit.
  EdtSTASSID->setText(QString::fromStdString(r.Ssid).left(EdtSTASSID->maxLength()));
  cbWifiEncryptType->setCurrentIndex(r.Encryption >= 0 && r.Encryption <= 2 ? r.Encryption : 0);
  const int auth = r.Auth <= 2 ? r.Auth : 0;
  cbwepAuth->setCurrentIndex(auth);
  cbwpaAuth->setCurrentIndex(auth);
  cbwpaEnc->setCurrentIndex(r.Cipher <= 2 ? r.Cipher : 0);
}

void TDevSetup_WiFi::BtnWIFISearchClick() {
  // The vector is shared so that the filling callback and the display callback see the same rows
  // after this function has returned.
  auto rows = std::make_shared<std::vector<TSurveyRow>>();
  dlg_.Exchange(
      [rows](TAxPlay& p, TDevSetupCopies&) {
        const std::string reply = SiteSurvey(p);
        *rows = SurveyRows(reinterpret_cast<const uint8_t*>(reply.data()), reply.size());
        // An empty reply counts as a failure. The display callback ignores the flag, though, and
        // always refills the list from whatever rows were parsed.
        return !reply.empty();
      },
      [this, rows](bool) { ShowSurvey(*rows); });
}

void TDevSetup_WiFi::btnwifiSTALstGetClick() {
  auto rows = std::make_shared<std::vector<vz::TWiFiEntry>>();
  auto result = std::make_shared<vz::THttpResult>();
  // The target is copied before the exchange, so the request lambda does not need dlg_.
  const vz::TDevHttpTarget target = dlg_.HttpTarget();
  dlg_.Exchange(
      [rows, result, target](TAxPlay&, TDevSetupCopies&) {
        *result = vz::TDevHttp(target).ListWiFi(*rows);
        return true;
      },
      [this, rows, result](bool) {
        lvSTALst->clear();
        // The list was cleared first, so a request that did not complete leaves it empty and shows
        // the error text. Any other outcome lists the parsed entries.
        if (result->Outcome == vz::THttpOutcome::NotCompleted) {
          dlg_.ShowBox(QString::fromStdString(result->Error));
          return;
        }
        for (const vz::TWiFiEntry& e : *rows) {
          auto* it = new QTreeWidgetItem(lvSTALst);
          it->setText(0, QString::fromStdString(e.SSID));
          it->setText(1, QString::fromStdString(e.EncryptType));
          it->setText(2, QString::fromStdString(e.Auth));
          it->setText(3, QString::fromStdString(e.Enc));
        }
      });
}

void TDevSetup_WiFi::btnwifiSTALstDelClick() {
  QTreeWidgetItem* it = lvSTALst->currentItem();
  // With nothing selected, no request is sent.
  if (it == nullptr) return;
  const std::string ssid = it->text(0).toStdString();
  auto result = std::make_shared<vz::THttpResult>();
  const vz::TDevHttpTarget target = dlg_.HttpTarget();
  dlg_.Exchange(
      [result, target, ssid](TAxPlay&, TDevSetupCopies&) {
        *result = vz::TDevHttp(target).ForgetWiFi(ssid);
        return true;
      },
      [this, result](bool) {
        dlg_.ShowHttpResult(*result);
        // Only a successful forget reloads the remembered list, so that the list shows what the
        // device now holds.
        if (result->Outcome == vz::THttpOutcome::Succeeded) btnwifiSTALstGetClick();
      });
}

// Active and Mode are written before any validation, so a false return still leaves those two
// fields changed in the Edit copy. When Wi-Fi is off, the rest is neither checked nor written.
bool TDevSetup_WiFi::WriteEdit() {
  vz::TWiFiCfg& w = dlg_.Copies().Edit.WiFi;
  w.Active = ChkWiFi->isChecked() ? 1 : 0;
  w.Mode = rbAP->isChecked() ? 1 : 0;
  if (!ChkWiFi->isChecked()) return true;
  if (rbAP->isChecked()) {
    if (!Required(EdtAPSSID, "LblAPSSID") || !Required(EdtAPPsd, "LblAPPsd")) return false;
    // The password length is measured in UTF-8 bytes, not characters.
    if (!WiFiApPasswordOk(static_cast<std::size_t>(EdtAPPsd->text().toUtf8().size()))) {
      dlg_.ShowMsg(dlg_.Text("Msg_WifiCfgKeyError", QStringLiteral("The key length does not fit the encryption.")));
      EdtAPPsd->setFocus();
      return false;
    }
    return Store(w.ApSsid, EdtAPSSID) && Store(w.ApPassword, EdtAPPsd);
  }
  if (!Required(EdtSTASSID, "LblSTASSID")) return false;
  // std::max maps an empty combo's -1 to 0, the first encryption code.
  const int enc = std::max(0, cbWifiEncryptType->currentIndex());
  if (!WiFiKeyLengthOk(enc, static_cast<std::size_t>(EdtWifiKey->text().toUtf8().size()))) {
    dlg_.ShowMsg(dlg_.Text("Msg_WifiCfgKeyError", QStringLiteral("The key length does not fit the encryption.")));
    EdtWifiKey->setFocus();
    return false;
  }
  const int row = lvWifi->indexOfTopLevelItem(lvWifi->currentItem());
  // NetType comes from the selected survey row. When no row is selected, or the survey is stale,
  // it is 0.
  w.NetType = row >= 0 && row < static_cast<int>(survey_.size()) ? survey_[static_cast<std::size_t>(row)].NetType : 0;
  w.Encryption = enc;
  // Authentication and cipher are taken only from the combos that belong to the chosen encryption;
  // the unused ones are written as 0.
  w.Auth = enc == weWEP ? cbwepAuth->currentIndex() : enc == weWPA ? cbwpaAuth->currentIndex() : 0;
  w.Cipher = enc == weWPA ? cbwpaEnc->currentIndex() : 0;
  return Store(w.StaSsid, EdtSTASSID) && Store(w.StaKey, EdtWifiKey);
}

void TDevSetup_WiFi::BtnAppleWiFiCfgClick() {
  // A failed validation stops the apply, so ApplyWiFi never sees a record the checks rejected.
  if (!WriteEdit()) return;
  RunApply(BtnAppleWiFiCfg, [](TAxPlay& p, TDevSetupCopies& c) { return ApplyWiFi(p, c); });
}

}  // namespace vzsdk
