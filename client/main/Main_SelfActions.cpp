// TFMain: the handlers of the console's buttons, tree and panes.
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QToolButton>
#include <QUrl>
#include <algorithm>
#include <iterator>
#include <memory>
#include <utility>

#include "AppLang.h"
#include "AppSettings.h"
#include "AppText.h"
#include "DevControlPanel.h"
#include "DevTree.h"
#include "DevTreeView.h"
#include "DevManageDlg.h"
#include "GroupManageDlg.h"
#include "GroupTable.h"
#include "LangMgr.h"
#include "LogSearchDlg.h"
#include "Main_Self.h"
#include "ModifyPsdDlg.h"
#include "SysParamDlg.h"
#include "RecSearchDlg.h"
#include "AboutDlg.h"
#include "ZoomDlg.h"
#include "NVRManageDlg.h"
#include "NetCfgDlg.h"
#include "SuggestionDlg.h"
#include "UserManageDlg.h"
#include "SplitWindowEx.h"
#include "class_App.h"
#include "class_ConnectEngine.h"
#include "class_Dbf.h"
#include "class_DiskMgr.h"
#include "class_DevLst.h"
#include "vzSDK.h"

using vz::TConnectEngine;

namespace {
// A null record gives a null handle instead of a dereference. Callers that may hold no record
// check IsConnected first.
vzNetHandle PlayerOf(const TDevRecord* r) { return r != nullptr ? static_cast<vzNetHandle>(r->Player) : nullptr; }
}  // namespace

// ---------------------------------------------------------------- state

TDevRecord* TFMain::SelectedRecord() const {
  // Maps the current grid's selected pane to its record through the id stored in the pane's data.
  // An empty pane has id 0, so it gives null, as does a missing registry or selection.
  const TSplitWindowEx* g = CurrentGrid();
  if (devLst_ == nullptr || g == nullptr || g->SelectedItem() == nullptr) return nullptr;
  const uint32_t id = TConnectEngine::IdOfPane(g->SelectedItem()->Data());
  return id != 0 ? devLst_->FindById(id) : nullptr;
}

// A record counts as connected only if it exists, holds a player, and the SDK reports that player
// connected.
bool TFMain::IsConnected(const TDevRecord* r) const {
  // The worker posts "connected" before it ends: the player's own answer counts.
  return r != nullptr && r->Player != nullptr && vzNet_IsConnect(PlayerOf(r));
}

// Does nothing without an engine. StartConnect itself refuses records without a pane, whose pane
// is taken or whose worker is still running.
void TFMain::ConnectRecord(uint32_t id) {
  if (engine_) engine_->StartConnect(id);
}

// Fills Bound for panes 1 to kItemCount with each pane's record id, where 0 means empty; element 0
// keeps its default.
vz::TPaneSnapshot TFMain::GridSnapshot() const {
  vz::TPaneSnapshot s;
  s.Screen = currentScreen_;
  const TSplitWindowEx* g = CurrentGrid();
  s.SplitNum = g->SplitNum();
  for (int i = 1; i <= TSplitWindowEx::kItemCount; ++i) {
    s.Bound[static_cast<size_t>(i)] = TConnectEngine::IdOfPane(g->Items(i)->Data());
  }
  return s;
}

// Builds one entry per record: its placement, the group of its tree root, and whether it is
// connected. The drop planners decide from these entries.
vz::TPlaceSnapshot TFMain::PlaceSnapshot() const {
  vz::TPlaceSnapshot s;
  for (int i = 0; i < devLst_->Count(); ++i) {
    const TDevRecord* r = devLst_->Get(i);
    if (r == nullptr) continue;
    vz::TPlaceRecord p;
    p.Id = r->Id;
    p.PlayGroup = r->PlayGroup;
    p.PlayIndex = r->PlayIndex;
    const QTreeWidgetItem* node = DevTree::FindDevNode(tvDev, r->Id);
    const QTreeWidgetItem* root = node != nullptr ? node->parent() : nullptr;
    // Example: a device under the root of group 3 gives 3. Under a root without data (the
    // unassigned root) it gives 0. A device not found in the tree gives -1.
    p.TreeRoot = root == nullptr ? -1 : root->data(0, DevTree::kDataRole).isValid()
                                            ? root->data(0, DevTree::kDataRole).toInt()
                                            : 0;
    p.Connected = IsConnected(r);
    s.push_back(p);
  }
  return s;
}

// A null node gives a default reference. A top-level node is a root: group 0 marks the unassigned
// root, any other group a group root. A child is a device, carrying its parent's group and its own
// id.
vz::TNodeRef TFMain::NodeRefOf(QTreeWidgetItem* node) const {
  vz::TNodeRef ref;
  if (node == nullptr) return ref;
  const auto groupOf = [](const QTreeWidgetItem* root) {
    const QVariant v = root->data(0, DevTree::kDataRole);
    return v.isValid() ? v.toInt() : 0;
  };
  if (node->parent() == nullptr) {
    ref.Group = groupOf(node);
    ref.Kind = ref.Group == 0 ? vz::TNodeKind::UnassignedRoot : vz::TNodeKind::GroupRoot;
    return ref;
  }
  ref.Kind = vz::TNodeKind::Device;
  ref.Group = groupOf(node->parent());
  ref.DevId = DevTree::NodeId(node);
  return ref;
}

// Entries 1 to kMaxGroup hold each group's stored split count; entry 0 stays 0.
std::array<int, 10> TFMain::SplitNums() const {
  std::array<int, 10> n{};
  for (int g = 1; g <= vz::kMaxGroup; ++g) n[static_cast<size_t>(g)] = devLst_->Groups[g].SplitNum;
  return n;
}

void TFMain::ShowSplitDown(int splitNum) {
  // Checks only the split button whose Tag property equals splitNum and unchecks every other one.
  for (QToolButton* b : BtnSplit) b->setChecked(b->property("Tag").toInt() == splitNum);
}

// Control state after every selection and connection change.
void TFMain::ActState() {
  const TSplitWindowEx* g = CurrentGrid();
  // Collects the selection, user group and the selected record's connection, recording, talk, P2P
  // and mute flags, then lets DecideActState choose every control's state. When the decision's
  // Apply is false, all controls stay as they are.
  vz::TActInput in;
  in.HasSelectedPane = g != nullptr && g->SelectedItem() != nullptr;
  // Without an application object the user counts as group 2, the level at which BtnDelDevClick
  // refuses deletion.
  in.UserGroup = app_ != nullptr ? app_->UserGroup : 2;
  TDevRecord* sel = SelectedRecord();
  if (sel != nullptr) {
    in.HasRecord = true;
    in.Connected = IsConnected(sel);
    // Recording is asked of the SDK only for a connected player.
    in.Recording = in.Connected && vzNet_IsNmlRec(PlayerOf(sel), 0);
    in.HasTalk = sel->Talk != nullptr;
    in.UsesP2P = sel->IsUsedP2P != 0;
    in.Muted = sel->IsMute != 0;
  }
  const vz::TActDecision d = vz::DecideActState(in);
  if (!d.Apply) return;
  // The pressed state is written only to checkable buttons. A plain button only follows Enabled.
  const auto put = [](QToolButton* b, const vz::TButtonState& s) {
    b->setEnabled(s.Enabled);
    if (b->isCheckable()) b->setChecked(s.Down);
  };
  BtnConnect->setVisible(d.Connect.Visible);
  BtnDisconn->setVisible(d.Disconn.Visible);
  put(BtnConnect, d.Connect);
  put(BtnDisconn, d.Disconn);
  put(BtnDelDev, d.DelDev);
  put(BtnSnapshot, d.Snapshot);
  put(BtnRec, d.Rec);
  put(BtnTalk, d.Talk);
  put(BtnAlarm, d.Alarm);
  put(BtnRemotePlay, d.RemotePlay);
  put(BtnDevSetup, d.DevSetup);
  PnlDevControl->setEnabled(d.DevControlEnabled);
  if (DevControl != nullptr) DevControl->ActState();
  mMute->setEnabled(d.MuteEnabled);
  mMute->setChecked(d.MuteChecked);
  // Audio follows the selection.
  if (devLst_ == nullptr) return;
  for (int i = 0; i < devLst_->Count(); ++i) {
    TDevRecord* r = devLst_->Get(i);
    if (r == nullptr || !IsConnected(r)) continue;
    // Each connected record's audio mask comes from whether it is the selected record, its mute
    // flag and its channel. Unconnected records are left alone.
    vzNet_AudioPlayMask(PlayerOf(r), vz::SelectionAudioMask(r == sel, r->IsMute != 0, r->Chl), 0);
  }
}

// ---------------------------------------------------------------- screens

void TFMain::SwitchScreen(int screen) {
  // Screens outside 1..kScreens and the current screen are ignored, so a repeated call returns
  // early.
  if (screen < 1 || screen > kScreens || screen == currentScreen_) return;
  Screen(currentScreen_)->hide();
  currentScreen_ = screen;
  TSplitWindowEx* g = Screen(screen);
  // The group's stored split count wins over the grid's own; the grid's own count is kept only
  // without a registry.
  const int split = devLst_ != nullptr ? devLst_->Groups[screen].SplitNum : g->SplitNum();
  g->SetSplitNum(split);
  g->show();
  ShowSplitDown(split);
  // The engine switches decoding on for players placed on this screen and off for the rest.
  if (engine_) engine_->ScreenSwitched(screen);
  g->update();
  ActState();
}

void TFMain::SelectPane(int pane) {
  CurrentGrid()->Select(pane);
  // Runs the same path as a click in the grid: the controls are refreshed and the tree follows the
  // selection.
  swoldSelected();
}

// Walks the top-level tree roots and wraps around, skipping the unassigned root (a root without
// data). Example: with roots [G1, G2, Unassigned] and G2 current, next lands on Unassigned, so it
// wraps to G1. From G1, previous finds nothing at index -1 and searches from the end, giving G2.
void TFMain::BtnPreScreenClick(bool next) {
  QTreeWidgetItem* root = DevTree::FindGroupNode(tvDev, currentScreen_);
  if (root == nullptr) return;
  const int count = tvDev->topLevelItemCount();
  const int at = tvDev->indexOfTopLevelItem(root);
  const auto isUnassigned = [](const QTreeWidgetItem* n) { return !n->data(0, DevTree::kDataRole).isValid(); };
  QTreeWidgetItem* target = nullptr;
  if (next) {
    target = at + 1 < count ? tvDev->topLevelItem(at + 1) : nullptr;
    if (target == nullptr || isUnassigned(target)) target = tvDev->topLevelItem(0);
  } else {
    target = at > 0 ? tvDev->topLevelItem(at - 1) : nullptr;
    if (target == nullptr) {
      // the last group root: the one before the unassigned root
      for (int i = count - 1; i >= 0 && target == nullptr; --i) {
        if (!isUnassigned(tvDev->topLevelItem(i))) target = tvDev->topLevelItem(i);
      }
    }
  }
  if (target == nullptr || target == root || isUnassigned(target)) return;
  tvDev->setCurrentItem(target);  // tvDevChange switches the screen
  // When the current-item signal has already switched the screen, this call returns early because
  // the screen is already current.
  SwitchScreen(target->data(0, DevTree::kDataRole).toInt());
}

void TFMain::BtnCycleClick() {
  if (app_ == nullptr) return;
  // Stored as 1 or 0 and written to the ini file at once.
  app_->Settings.CycleActive = BtnCycle->isChecked() ? 1 : 0;
  SavePlayParam(app_->Paths().IniPath, app_->Settings);
}

void TFMain::BtnCycleAddClick(int tag) {
  // StepCycleInterval derives the new interval from the label's text and the button's tag. The
  // label changes even without an application object; only saving needs one.
  const int interval = vz::StepCycleInterval(lblInterval->text().toStdString(), tag);
  lblInterval->setText(QString::number(interval));
  if (app_ == nullptr) return;
  app_->Settings.CycleInterval = std::to_string(interval);
  SavePlayParam(app_->Paths().IniPath, app_->Settings);
}

void TFMain::BtnSplit1Click(int tag) {
  // The tag is the split count itself. The engine then moves display targets and reapplies the
  // stream rule for the current screen.
  TSplitWindowEx* g = CurrentGrid();
  g->SetSplitNum(tag);
  ShowSplitDown(tag);
  if (engine_) engine_->LayoutChanged(currentScreen_);
}

void TFMain::BtnLiveClick(QToolButton* sender) {
  const int tag = sender->property("Tag").toInt();
  // Tag 0 shows the live panel and tag 2 the system panel; any other tag hides both. Exactly one
  // of the three buttons stays checked.
  PnlLive->setVisible(tag == 0);
  PnlSystem->setVisible(tag == 2);
  for (QToolButton* b : {BtnLive, BtnMap, BtnSystem}) b->setChecked(b == sender);
}

void TFMain::BtnDevListClick(QToolButton* sender) {
  // Exactly one of the two panes is shown, the one that belongs to the clicked button.
  PnlDevList->setVisible(sender == BtnDevList);
  PnlDevControl->setVisible(sender == BtnDevControl);
  BtnDevList->setChecked(sender == BtnDevList);
  BtnDevControl->setChecked(sender == BtnDevControl);
}

// ---------------------------------------------------------------- tree

void TFMain::tvDevChange() {
  QTreeWidgetItem* node = tvDev->currentItem();
  if (node == nullptr) return;
  // A device node stands for its parent root. A root without data (unassigned) switches nothing.
  if (node->parent() != nullptr) node = node->parent();
  const QVariant v = node->data(0, DevTree::kDataRole);
  if (v.isValid()) SwitchScreen(v.toInt());
}

void TFMain::tvDevClick() {
  // After the screen switch, a device that has a pane on the now current screen gets that pane
  // selected. ActState is called directly rather than swoldSelected, because the tree already
  // points at this device.
  tvDevChange();
  const uint32_t id = DevTree::NodeId(tvDev->currentItem());
  const TDevRecord* r = id != 0 && devLst_ != nullptr ? devLst_->FindById(id) : nullptr;
  if (r != nullptr && r->PlayGroup == currentScreen_ && r->PlayIndex != 0) {
    CurrentGrid()->Select(r->PlayIndex);
    ActState();
  }
}

void TFMain::tvDevDblClick() {
  QTreeWidgetItem* node = tvDev->currentItem();
  const vz::TNodeRef ref = NodeRefOf(node);
  // Only devices under the unassigned root (group 0) are placed by double click. Each goes to the
  // first empty pane among the shown panes 1..SplitNum. If no pane is empty, nothing happens.
  if (node == nullptr || ref.Kind != vz::TNodeKind::Device || ref.Group != 0) return;
  const TSplitWindowEx* g = CurrentGrid();
  for (int pane = 1; pane <= g->SplitNum(); ++pane) {
    if (g->Items(pane)->Data() == nullptr) {
      swoldDragDrop(node, pane);
      return;
    }
  }
}

bool TFMain::tvDevDragOver(QTreeWidgetItem* node, QTreeWidgetItem* target) {
  if (devLst_ == nullptr || node == nullptr || target == nullptr) return false;
  // Decided purely from the two node references, the current placements and the split counts.
  return vz::AcceptTreeDragOver(NodeRefOf(node), NodeRefOf(target), PlaceSnapshot(), SplitNums());
}

void TFMain::tvDevDragDrop(QTreeWidgetItem* node, QTreeWidgetItem* target) {
  if (devLst_ == nullptr || node == nullptr || target == nullptr) return;
  const vz::TDropPlan plan = vz::PlanTreeDrop(NodeRefOf(node), NodeRefOf(target), PlaceSnapshot(), SplitNums());
  // An accepted tree drop is always saved and always rebuilds the tree; a pane drop does so only
  // when its plan asks.
  if (!plan.Accepted) return;
  engine_->ApplyDrop(plan);
  devLst_->SaveDevices();
  RebuildTree();
}

// ---------------------------------------------------------------- panes

bool TFMain::swoldDragOver(QTreeWidgetItem* node, int pane) {
  if (devLst_ == nullptr || node == nullptr) return false;
  // The leading true marks the drag as coming from the tree.
  return vz::AcceptPaneDragOver(true, NodeRefOf(node), GridSnapshot(), pane);
}

void TFMain::swoldDragDrop(QTreeWidgetItem* node, int pane) {
  if (devLst_ == nullptr || node == nullptr) return;
  // The plan's SaveDevices and RebuildTree flags decide the follow-up work after the engine has
  // moved the players.
  const vz::TDropPlan plan = vz::PlanPaneDrop(NodeRefOf(node), GridSnapshot(), pane, PlaceSnapshot());
  if (!plan.Accepted) return;
  engine_->ApplyDrop(plan);
  if (plan.SaveDevices) devLst_->SaveDevices();
  if (plan.RebuildTree) RebuildTree();
  ActState();
}

void TFMain::swoldMouseUp(int targetPane) {
  if (engine_ == nullptr) return;
  // Swaps the selected pane of the current grid with the target pane. The plan refuses invalid
  // pairs, and the engine then moves records, titles, states and display targets.
  const vz::TSwapPlan plan = vz::PlanPaneSwap(GridSnapshot(), CurrentGrid()->Selected(), targetPane);
  if (!plan.Accepted) return;
  engine_->ApplyPaneSwap(plan);
  devLst_->SaveDevices();
  ActState();
}

void TFMain::swoldSelected() {
  ActState();
  // Keeps the tree in step with the grid by selecting the device node of the selected pane.
  const TDevRecord* r = SelectedRecord();
  if (r == nullptr) return;
  if (QTreeWidgetItem* node = DevTree::FindDevNode(tvDev, r->Id)) {
    // Blocks tvDev's signals while the current item is set, so that tvDevChange does not run and
    // switch screens in answer to this sync.
    const QSignalBlocker block(tvDev);
    tvDev->setCurrentItem(node);
  }
}

void TFMain::swoldDblClick() {
  // true means the click came from the grid, so the engine shows a LAN record's main stream
  // without asking the stream rule.
  if (engine_) engine_->PaneDblClick(true);
}

void TFMain::pmSWPopup() {
  // Each menu action copies its button's visibility, enabled and checked state.
  // isVisibleTo(parent) ignores whether an ancestor panel is hidden.
  const auto mirror = [](QAction* a, const QToolButton* b) {
    a->setVisible(b->isVisibleTo(b->parentWidget()));
    a->setEnabled(b->isEnabled());
    if (a->isCheckable()) a->setChecked(b->isChecked());
  };
  mirror(mConnect, BtnConnect);
  mirror(mDisconn, BtnDisconn);
  mirror(mDelete, BtnDelDev);
  mirror(mSnapshot, BtnSnapshot);
  mirror(mRec, BtnRec);
  mirror(mTalk, BtnTalk);
  mirror(mRemotePlay, BtnRemotePlay);
  mirror(mDevSetup, BtnDevSetup);
  // Mute is offered only while the Disconnect button is shown, that is, for a selection
  // DecideActState treats as connected.
  mMute->setEnabled(BtnDisconn->isVisibleTo(BtnDisconn->parentWidget()));
  mZoom->setEnabled(mMute->isEnabled() && findChild<TFZoomDlg*>() == nullptr);  // one zoom window at a time
  const TDevRecord* r = SelectedRecord();
  mMute->setChecked(r != nullptr && r->IsMute != 0);
}

// ---------------------------------------------------------------- commands

void TFMain::BtnConnectClick() {
  TDevRecord* r = SelectedRecord();
  // Refused without a selection, for an already connected record, or when another record holds its
  // pane.
  if (r == nullptr || IsConnected(r) || devLst_->PaneTaken(*r)) return;
  // Cleared before the engine is asked, so the manual-disconnect mark is gone even if StartConnect
  // declines.
  r->IsManualDisconn = 0;
  ConnectRecord(r->Id);
  ActState();
}

void TFMain::BtnDisconnClick() {
  TDevRecord* r = SelectedRecord();
  if (r == nullptr || !IsConnected(r)) return;
  // The engine refuses while a worker runs or when the SDK disconnect fails. On success it marks
  // the record manually disconnected and repaints its pane.
  engine_->Disconnect(r->Id);
  ActState();
}

void TFMain::RemoveRecord(uint32_t id) {
  engine_->RemoveFromPane(id);  // the player goes first, outside the registry's lock
  // The engine needs the record's placement to unbind its pane, so the record may leave the
  // registry only after RemoveFromPane.
  if (TDevRecord* r = devLst_->FindById(id)) devLst_->Remove(r);
  devLst_->SaveDevices();
  RebuildTree();
  ActState();
}

void TFMain::BtnDelDevClick() {
  const TDevRecord* r = SelectedRecord();
  // Users of group 2 or higher cannot delete.
  if (r == nullptr || app_ == nullptr || app_->UserGroup >= 2) return;
  // The confirmation may finish after other changes, so the callback holds the id and finds the
  // record again then. RemoveFromPane does nothing if the id is gone.
  const uint32_t id = r->Id;
  // The address goes in as text: a translation is never a format.
  const std::string text = SubstituteText(LangMessage("Msg_DeleteDev", "Delete the device %s?").toStdString(),
                                          {std::string(vz::FieldText(r->SvrIP))});
  const auto onOk = [this, id] { RemoveRecord(id); };
  // When a confirmation hook is installed it replaces the message box, and the hook decides when
  // onOk runs.
  if (OnConfirm) {
    OnConfirm(QString::fromStdString(text), onOk);
    return;
  }
  // Opened without blocking and deleted on close. Only the Ok button triggers removal.
  auto* box = new QMessageBox(QMessageBox::Question, windowTitle(), QString::fromStdString(text),
                              QMessageBox::Ok | QMessageBox::Cancel, this);
  box->setObjectName("MsgDeleteDev");
  box->setAttribute(Qt::WA_DeleteOnClose);
  connect(box, &QMessageBox::finished, this, [box, onOk](int) {
    if (box->standardButton(box->clickedButton()) == QMessageBox::Ok) onOk();
  });
  box->open();
}

void TFMain::BtnSnapshotClick() {
  const TDevRecord* r = SelectedRecord();
  // IsConnected also covers a null selection, so r is only used for a connected record.
  if (!IsConnected(r)) return;
  // The engine builds the name from the snapshot folder, the device name and the local time. An
  // unknown id gives an empty name.
  const std::string file = engine_->SnapshotFile(r->Id);
  if (file.empty()) return;
  // The folder is created first so that the SDK can write the file. The hint shows the path only
  // if the save succeeded.
  QDir().mkpath(QFileInfo(QString::fromStdString(file)).absolutePath());
  if (vzNet_SaveToJpg(PlayerOf(r), 0, file.c_str())) LblHint->setText(QString::fromStdString(file));
}

void TFMain::BtnRecClick() {
  const TDevRecord* r = SelectedRecord();
  if (!IsConnected(r)) return;
  vzNetHandle h = PlayerOf(r);
  // Toggles normal recording on channel 0. The button then shows the state the SDK reports, not
  // the state that was requested.
  vzNet_IsNmlRec(h, 0) ? vzNet_StopNmlRec(h, 0) : vzNet_StartNmlRec(h, 0);
  BtnRec->setChecked(vzNet_IsNmlRec(h, 0));
}

void TFMain::BtnTalkClick() {
  TDevRecord* r = SelectedRecord();
  if (!IsConnected(r) || app_ == nullptr) return;
  const std::string devIP(vz::FieldText(r->DevIP));
  // Without a talk handle a new one is made and tied to the player; with one, it is freed. If init
  // fails, Talk stays null and nothing is logged or posted.
  if (r->Talk == nullptr) {
    vzTalkHandle talk = nullptr;
    if (!vzNet_InitTalk(&talk) || talk == nullptr) return;
    r->Talk = talk;
    vzNet_SetTalk(talk, PlayerOf(r));
    app_->WriteLog(1, app_->UserName, app_->LogTexts.TalkStart + " " + devIP);
    // The TalkState message makes the engine set the pane's talking icon and refresh the controls.
    engine_->Post(vz::TConsoleMsg::TalkState, r->Id, 1);
  } else {
    vzNet_FreeTalk(static_cast<vzTalkHandle>(r->Talk));
    r->Talk = nullptr;
    app_->WriteLog(1, app_->UserName, app_->LogTexts.TalkStop + " " + devIP);
    engine_->Post(vz::TConsoleMsg::TalkState, r->Id, 0);
  }
  ActState();
}

void TFMain::mMuteClick() {
  TDevRecord* r = SelectedRecord();
  // Works only for a connected record whose audio is active.
  if (r == nullptr || r->IsActiveAudio == 0 || !IsConnected(r)) return;
  r->IsMute = r->IsMute != 0 ? 0 : 1;
  mMute->setChecked(r->IsMute != 0);
  // Mask 0 silences the player and mask 1 plays; the next ActState recomputes the mask from the
  // selection.
  vzNet_AudioPlayMask(PlayerOf(r), r->IsMute != 0 ? 0 : 1, 0);
}

void TFMain::ActCaptureSearchExecute() {
  if (app_ == nullptr) return;
  const QString folder = QString::fromStdString(app_->Settings.SnapshotPath);
  // Created first so the file manager has an existing folder to open.
  QDir().mkpath(folder);
  QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

void TFMain::ActModifyPsdExecute() {
  if (app_ == nullptr || !BtnModifyPsd->isEnabled()) return;
  auto* dlg = new TFModifyPsdDlg(this);
  dlg->setAttribute(Qt::WA_DeleteOnClose);
  dlg->SetUserName(QString::fromStdString(app_->UserName));
  // The dialog's check goes straight to the store's password change with the four strings. On
  // accept, the application keeps the new password and logs the change.
  dlg->OnModifyPsd = [this](const QString& user, const QString& oldPsd, const QString& new1, const QString& new2) {
    return app_->Dbf()->ChangePassword(user.toStdString(), oldPsd.toStdString(), new1.toStdString(),
                                       new2.toStdString());
  };
  connect(dlg, &QDialog::accepted, this, [this, dlg] {
    app_->Password = dlg->NewPassword1().toStdString();
    app_->WriteLog(1, app_->UserName, "ModifyPassword");
  });
  dlg->open();
}

// ---------------------------------------------------------------- dialogs

// The group dialog edits a copy; the registry takes it only when it changed.
void TFMain::BtnGroupManageClick() {
  if (devLst_ == nullptr || !BtnGroupManage->isEnabled()) return;
  auto* dlg = new TFGroupManageDlg(this);
  dlg->setAttribute(Qt::WA_DeleteOnClose);
  dlg->SetGroups(devLst_->Groups);
  connect(dlg, &QDialog::accepted, this, [this, dlg] {
    if (!vz::GroupTablesDiffer(dlg->Groups, devLst_->Groups)) return;
    // Taken before the copy, so a changed split count of the current screen can be detected
    // afterwards. Example: screen 2 goes from 4 to 9 panes, so BtnSplit1Click(9) re-lays the grid
    // and tells the engine.
    const int oldSplit = devLst_->Groups[currentScreen_].SplitNum;
    std::copy(std::begin(dlg->Groups), std::end(dlg->Groups), std::begin(devLst_->Groups));
    RebuildTree();
    devLst_->SaveGroups();
    const int split = devLst_->Groups[currentScreen_].SplitNum;
    if (split != oldSplit) BtnSplit1Click(split);
  });
  dlg->open();
}

// The device dialog edits its own copy of the registry, loaded from the
// files; OK merges it in.
void TFMain::ActDevManageExecute() {
  if (app_ == nullptr || devLst_ == nullptr || !BtnDevManage->isEnabled()) return;
  auto* dlg = new TFDevManageDlg(devLst_->Folder(), this);
  dlg->setAttribute(Qt::WA_DeleteOnClose);
  // The dialog gets the settings host it uses for serial lookups.
  dlg->SerialLookupHost = app_->Settings.SerialLookupHost;
  connect(dlg, &QDialog::accepted, this, [this, dlg] { ApplyDevManage(dlg->Working()); });
  dlg->open();
}

// Records that go or change lose their panes and players first (outside
// the registry's lock); then the merge, one save, one tree, and the changed
// and added records that have a pane connect.
void TFMain::ApplyDevManage(TDevLst& working) {
  // OnRemoved is taken out for the loop and restored afterwards, so RemoveFromPane does not call
  // it for these records.
  auto onRemoved = std::exchange(engine_->OnRemoved, nullptr);
  for (const uint32_t id : vz::RecordsToUnplace(*devLst_, working)) engine_->RemoveFromPane(id);
  engine_->OnRemoved = std::move(onRemoved);
  // The merge reports which ids changed and which were added. Only those are candidates for a new
  // connection.
  const TDevLst::TDialogMerge merge = devLst_->MergeFrom(working);
  devLst_->SaveDevices();
  RebuildTree();
  for (const uint32_t id : vz::RecordsToConnect(*devLst_, merge.Changed, merge.Added)) ConnectRecord(id);
  ActState();
}

// The system parameters: OK takes the values, saves them (with the
// autostart entry) and hands the running console what it uses.
void TFMain::ActSysSetupExecute() {
  if (app_ == nullptr || !BtnSysSetup->isEnabled()) return;
  auto* dlg = new TFSysParamDlg(this);
  dlg->setAttribute(Qt::WA_DeleteOnClose);
  dlg->SetSettings(app_->Settings, app_->IsRunWithDesktop != 0);
  connect(dlg, &QDialog::accepted, this, [this, dlg] {
    bool bootAutoRun = false;
    // Writes the dialog's values into the application settings and the autostart choice.
    dlg->GetSettings(app_->Settings, bootAutoRun);
    app_->IsRunWithDesktop = bootAutoRun ? 1 : 0;
    // A failed save only sets the hint. The running console still takes the new values.
    if (!app_->SaveSettings()) LblHint->setText(tr("The settings could not be saved."));
    app_->WriteLog(2, app_->UserName, app_->LogTexts.SystemSetup);
    // The engine keeps its own settings copy, and only these four fields are refreshed here.
    vz::TConsoleSettings& cs = engine_->Settings();
    cs.ImgEqualScaling = app_->Settings.IsImgEqualScaling != 0;
    cs.SnapshotPath = app_->Settings.SnapshotPath;
    cs.ForcedSubStream = app_->Settings.IsForcedSubStream != 0;
    cs.DDrawMode = app_->Settings.DDrawMode;
    engine_->LayoutChanged(currentScreen_);  // the sub-stream rule of the shown panes
  });
  dlg->open();
}

// The user dialog edits its own copy of the user block; OK writes it back.
void TFMain::ActUserManageExecute() {
  if (app_ == nullptr || !BtnUserManage->isEnabled()) return;
  // The dialog starts from the users freshly loaded from the store. On OK its result is saved, and
  // a failed save shows a hint and skips the log entry.
  auto block = std::make_unique<TUserBlock>();
  app_->Dbf()->LoadUsersInto(*block);
  auto* dlg = new TFUserManageDlg(this);
  dlg->setAttribute(Qt::WA_DeleteOnClose);
  dlg->SetUsers(*block);
  connect(dlg, &QDialog::accepted, this, [this, dlg] {
    if (!app_->Dbf()->SaveUsersFrom(dlg->Users())) {
      LblHint->setText(tr("The users could not be saved."));
      return;
    }
    app_->WriteLog(1, app_->UserName, "UserManage");
  });
  dlg->open();
}

// The search runs on the global thread pool: the store belongs to the
// application object, which outlives the pool's tasks (the program waits
// for them before it frees the object).
void TFMain::ActLogSearchExecute() {
  if (app_ == nullptr || !BtnSysLog->isEnabled()) return;
  auto* dlg = new TFLogSearchDlg(this);
  dlg->setAttribute(Qt::WA_DeleteOnClose);
  const TDbf* dbf = app_->Dbf();
  // The lambda holds the store pointer, not the window. The dialog's times go to SearchLog with
  // the end time before the start time.
  dlg->OnSearchLog = [dbf](TLogLst& result, uint8_t kind, double endTime, double startTime) {
    return dbf->SearchLog(result, kind, endTime, startTime);
  };
  dlg->open();
}

// The record search over the storage manager's index. Its searches run on
// the global thread pool, like the log search's; the manager belongs to the
// application object, which outlives the pool's tasks.
void TFMain::ActFilePlayExecute() {
  if (app_ == nullptr) return;
  auto* dlg = new TFRecSearchDlg(this, nullptr, app_->Paths().ProgramFolder);
  dlg->setAttribute(Qt::WA_DeleteOnClose);
  // Without a disk manager no search hook is set.
  if (TDiskMgr* disk = app_->DiskMgr()) {
    dlg->OnSearch = [disk](const TRecSearchQuery& q) { return disk->Search(q); };
  }
  // The log hook holds the application pointer by value, independent of this window.
  TApp* app = app_;
  dlg->OnWriteLog = [app](const QString& path) {
    app->WriteLog(1, app->UserName, app->LogTexts.PlayFile + " " + path.toUtf8().toStdString());
  };
  // Read once when the dialog opens; later settings changes do not reach this dialog's plays.
  const int scaling = app_->Settings.IsImgEqualScaling != 0 ? 1 : 0;
  dlg->OnPlayFile = [scaling](const QString& list, bool queue, int lang) {
    // encodeName turns the list into the file system's local encoding for the SDK. queue becomes 1
    // or 0.
    const QByteArray names = QFile::encodeName(list);
    vzFile_PlayFile(names.constData(), queue ? 1 : 0, 1, lang, 0, scaling, 0);
  };
  dlg->open();
}

void TFMain::ActRemotePlayExecute() {
  const TDevRecord* r = SelectedRecord();
  if (r == nullptr || r->Player == nullptr || app_ == nullptr || !BtnRemotePlay->isEnabled()) return;
  // Copies: the search window is modal, and the record may go meanwhile.
  const std::string svrIP(vz::FieldText(r->SvrIP)), devIP(vz::FieldText(r->DevIP));
  const std::string user(vz::FieldText(r->UserName)), password(vz::FieldText(r->Password));
  const int32_t dataPort = r->DataPort;
  // The log entry is written before the SDK's search window opens.
  app_->WriteLog(1, app_->UserName, app_->LogTexts.PlayRemote + " " + devIP);
  // Web port 0: the SDK takes the one the device's network settings name.
  vzNet_SearchPlay(svrIP.c_str(), dataPort, user.c_str(), password.c_str(), devIP.c_str(), nullptr,
                   LangMgr().CurrentID(), 0);
}

// The SDK's configuration window shows what the connected player already
// holds and applies page by page on its own workers: this call returns when
// the operator closes it, and the GUI thread never waits on the device.
void TFMain::BtnDevSetupClick() {
  const TDevRecord* r = SelectedRecord();
  if (r == nullptr || r->Player == nullptr || app_ == nullptr || !BtnDevSetup->isEnabled()) return;
  const vzNetHandle player = PlayerOf(r);
  app_->WriteLog(1, app_->UserName, app_->LogTexts.DevSetup + " " + std::string(vz::FieldText(r->DevIP)));
  vzNet_ShowDeviceConfig(player, LangMgr().CurrentID(), 0);
  // The controls are refreshed once the window has closed, since the device may have changed
  // meanwhile.
  ActState();
}

// The record file given to the program, in the SDK's file player window.
void TFMain::PlayRecordFile() {
  const QString file = RecordFile;
  // Taken and cleared first, so each given file plays at most once. An empty value plays nothing.
  RecordFile.clear();
  if (file.isEmpty()) return;
  const int lang = LangMgr().CurrentID();
  // An installed hook replaces the SDK's player window.
  if (OnPlayFile) {
    OnPlayFile(file, lang);
    return;
  }
  const QByteArray name = QFile::encodeName(file);
  const int scaling = app_ != nullptr && app_->Settings.IsImgEqualScaling != 0 ? 1 : 0;
  vzFile_PlayFile(name.constData(), 0, 1, lang, 0, scaling, 0);
}

// The zoom window draws the selected record's player; the menu item stays
// disabled while it is open.
void TFMain::mZoomClick() {
  TDevRecord* r = SelectedRecord();
  if (r == nullptr || r->Player == nullptr || !mZoom->isEnabled()) return;
  auto* h = static_cast<vzNetHandle>(r->Player);
  // A LAN record shows its main stream while zoomed; the stream rule takes
  // over again afterwards.
  if (r->IsLan != 0 && r->DspStream != vz::kMainStream && vzNet_IsConnect(h)) {
    r->DspStream = vz::kMainStream;
    vzNet_DisplayStreamType(h, r->DspStream);
    vzNet_Play(h, r->VideoMask, r->AudioMask, r->ExtraMask);
  }
  auto* dlg = new TFZoomDlg(h, mZoom->text(), this);
  dlg->setAttribute(Qt::WA_DeleteOnClose);
  // By id: the record may go or get a new player while the window is open.
  dlg->PlayerOf = [this, id = r->Id]() -> vzNetHandle {
    const TDevRecord* now = devLst_ != nullptr ? devLst_->FindById(id) : nullptr;
    return now != nullptr ? static_cast<vzNetHandle>(now->Player) : nullptr;
  };
  // After the window closes, a still connected record gets its stream rule applied again.
  // Reevaluate acts only for LAN records that have no running worker.
  connect(dlg, &QDialog::finished, this, [this, id = r->Id] {
    const TDevRecord* now = devLst_ != nullptr ? devLst_->FindById(id) : nullptr;
    if (now != nullptr && now->Player != nullptr && vzNet_IsConnect(static_cast<vzNetHandle>(now->Player)))
      engine_->Reevaluate(id);
  });
  dlg->open();
}

void TFMain::ActAboutExecute() {
  auto* dlg = new TFAboutDlg(this);
  dlg->setAttribute(Qt::WA_DeleteOnClose);
  // Version texts are read from the running executable's path; the logo is the window icon at 64
  // by 64.
  dlg->SetVersions(vz::ReadAboutVersions(QCoreApplication::applicationFilePath().toStdString()));
  dlg->SetLogo(windowIcon().pixmap(64, 64));
  dlg->open();
}

void TFMain::BtnNVRManageClick() {
  auto* dlg = new TFNVRManageDlg(this);
  dlg->setAttribute(Qt::WA_DeleteOnClose);
  dlg->setWindowTitle(BtnNVRManage->text());
  dlg->open();
}

void TFMain::ActNetCfgExecute() {
  auto* dlg = new TFNetCfgDlg(this);
  dlg->setAttribute(Qt::WA_DeleteOnClose);
  dlg->open();
}

// The mail account and addresses are settings of this installation.
void TFMain::ActSuggestionExecute() {
  if (app_ == nullptr) return;
  // The mail settings are read from the ini file each time the dialog opens.
  auto* dlg = new TFSuggestionDlg(vz::LoadMailSettings(app_->Paths().IniPath), QString::fromStdString(app_->Title), this);
  dlg->setAttribute(Qt::WA_DeleteOnClose);
  dlg->open();
}
