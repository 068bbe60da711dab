// TFMain: the pan/tilt/zoom and colour panel and clearing an alarm. Their
// device commands go through the engine's ordered per-player queue, never
// on the GUI thread.
#include <QToolButton>
#include <QVBoxLayout>

#include "DevControlPanel.h"
#include "Main_Self.h"
#include "class_App.h"
#include "class_ConnectEngine.h"
#include "class_DevLst.h"
#include "vzSDK.h"

void TFMain::SetUpDevControl() {
  // The panel sends its device commands through the engine's command queue and fills PnlDevControl
  // with no margins.
  DevControl = new TDevControlPanel(engine_->Commands(), PnlDevControl);
  auto* box = new QVBoxLayout(PnlDevControl);
  box->setContentsMargins(0, 0, 0, 0);
  box->addWidget(DevControl);
  // Called on demand, this hands the panel a fresh view of the selected record. With no selection
  // it hands back an empty target.
  DevControl->Selected = [this] {
    TDevControlTarget t;
    const TDevRecord* r = SelectedRecord();
    if (r == nullptr) return t;
    t.Id = r->Id;
    t.Player = r->Player;
    t.Chl = r->Chl;
    t.DevIP = std::string(vz::FieldText(r->DevIP));
    t.Connected = IsConnected(r);
    return t;
  };
  DevControl->LogAction = [this](const std::string& what) {
    const TDevControlTarget t = DevControl->Selected();
    // "ColorCtrl" picks the colour-control log text; any other action logs as pan/tilt/zoom.
    const std::string& text = what == "ColorCtrl" ? app_->LogTexts.ColorCtrl : app_->LogTexts.PTZCtrl;
    app_->WriteLog(1, app_->UserName, text + " " + t.DevIP);
  };
  // Replaces any earlier OnConnected hook. Each new connection passes its player to the panel.
  engine_->OnConnected = [this](uint32_t id) {
    const TDevRecord* r = devLst_->FindById(id);
    if (r != nullptr && r->Player != nullptr) DevControl->DeviceConnected(id, r->Player);
  };
  connect(BtnAlarm, &QToolButton::clicked, this, &TFMain::BtnAlarmClick);
}

void TFMain::BtnAlarmClick() {
  TDevRecord* r = SelectedRecord();
  if (!IsConnected(r) || app_ == nullptr) return;
  auto* player = static_cast<vzNetHandle>(r->Player);
  engine_->Commands().Post(player, [player] { vzNet_ClearAlarm(player, 0); });
  // The pane's alarm state clears at once through the message, without waiting for the queued
  // device command.
  engine_->Post(vz::TConsoleMsg::AlarmState, r->Id, 0);
  app_->WriteLog(2, app_->UserName, app_->LogTexts.ClearAlarm + " " + std::string(vz::FieldText(r->DevIP)));
}
