/*
 * Edits a device and group tree backed by its own TDevLst: the constructor loads groups and
 * devices, builds the tree and starts in browse state. Selection changes, button presses and radio
 * clicks all end in SetEditState, which asks vz::DevEditControls what to enable and adds the
 * dialog's own busy flags. Add and Update switch the state; Save checks the edits with
 * vz::CheckSave and then writes both the list and the tree; Delete asks first. The LAN search
 * claims a process-wide pointer for the SDK callback, listens until TimSearch fires and refuses
 * closing meanwhile. Ping and device setup run on the thread pool and post their outcome back
 * through a QPointer check.
 */
#include "DevManageDlg.h"

#include <algorithm>

#include <QCheckBox>
#include <QCoreApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QThreadPool>
#include <QTimer>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include "DevTree.h"
#include "DevTreeView.h"
#include "LangForm.h"
#include "LangMgr.h"
#include "Utf8Validator.h"

namespace {

// The open dialog whose search is running: the SDK's search callback has no
// user data. GUI thread only (the search reports on the thread that began it).
TFDevManageDlg* g_searchDlg = nullptr;

// The SDK calls this once per answering device. The reply is forwarded only while a dialog has
// claimed g_searchDlg; the HTTP port and the four trailing strings are dropped, and the return
// value is always 0.
int32_t SearchCallback(int32_t devType, int32_t chlCount, int32_t dataPort, int32_t /*httpPort*/,
                       const char* devName, const char* devIP, const char*, const char*, const char*, const char*) {
  if (g_searchDlg != nullptr) g_searchDlg->SearchReply(devType, chlCount, dataPort, devName, devIP);
  return 0;
}

// Converts from pointer and length, so the view needs no terminating zero.
QString Text(std::string_view utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }
std::string Utf8(const QString& s) { return s.toStdString(); }

// How long a ShowMsg text stays before TimMsg clears it.
constexpr int kMsgClear_ms = 5000;

}  // namespace

// The order matters. The language load fills the combo boxes before tvDevChange can index them,
// the lists are loaded before BuildTree reads them, and browse state is set last so the controls
// match the current item.
TFDevManageDlg::TFDevManageDlg(const std::string& folder, QWidget* parent, TLangMgr* langMgr)
    : QDialog(parent), lst_(std::make_unique<TDevLst>(folder)) {
  setWindowTitle(QStringLiteral("Device Management"));
  BuildLayout();
  LblMsg->clear();
  LangForm = new TLangForm(this, langMgr);
  LangForm->setObjectName(QStringLiteral("LangForm"));
  LangForm->OnLanguageChange = [this](QObject* sender, const QString& language) {
    LangFormLanguageChange(sender, language);
  };
  LangForm->LoadLanguage();
  lst_->LoadGroups();
  lst_->LoadDevices();
  BuildTree();
  SetEditState(vz::desBrowse);

  // These signals are connected after BuildTree, so filling the tree during construction never
  // runs tvDevChange.
  connect(tvDev, &QTreeWidget::currentItemChanged, this, [this] { tvDevChange(); });
  tvDev->OnDragOver = [this](QTreeWidgetItem* node, QTreeWidgetItem* target) { return tvDevDragOver(node, target); };
  tvDev->OnDragDrop = [this](QTreeWidgetItem* node, QTreeWidgetItem* target) { tvDevDragDrop(node, target); };
  connect(BtnAdd, &QPushButton::clicked, this, &TFDevManageDlg::BtnAddClick);
  connect(BtnUpdate, &QPushButton::clicked, this, &TFDevManageDlg::BtnUpdateClick);
  connect(BtnDel, &QPushButton::clicked, this, &TFDevManageDlg::BtnDelClick);
  connect(BtnSave, &QPushButton::clicked, this, &TFDevManageDlg::BtnSaveClick);
  connect(BtnSearch, &QPushButton::clicked, this, &TFDevManageDlg::BtnSearchClick);
  connect(BtnPing, &QPushButton::clicked, this, &TFDevManageDlg::BtnPingClick);
  connect(BtnDevSetup, &QPushButton::clicked, this, &TFDevManageDlg::BtnDevSetupClick);
  connect(rbConnTypeNormal, &QRadioButton::clicked, this, &TFDevManageDlg::rbConnTypeClick);
  connect(rbConnTypeP2P, &QRadioButton::clicked, this, &TFDevManageDlg::rbConnTypeClick);
  connect(TimSearch, &QTimer::timeout, this, &TFDevManageDlg::TimSearchTimer);
  // TimMsg clears the label directly; no handler is involved.
  connect(TimMsg, &QTimer::timeout, LblMsg, &QLabel::clear);
  connect(BtnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TFDevManageDlg::~TFDevManageDlg() {
  if (searching_) EndSearch();  // never leave the callback pointing here
}

void TFDevManageDlg::BuildLayout() {
  tvDev = new TDevTreeView(this);
  tvDev->setObjectName(QStringLiteral("tvDev"));
  tvDev->setHeaderHidden(true);
  tvDev->setMinimumSize(260, 380);

  auto button = [this](const char* name, const char* text) {
    auto* b = new QPushButton(QString::fromUtf8(text), this);
    b->setObjectName(QString::fromUtf8(name));
    return b;
  };
  BtnAdd = button("BtnAdd", "Add");
  BtnUpdate = button("BtnUpdate", "Update");
  BtnDel = button("BtnDel", "Delete");
  BtnSave = button("BtnSave", "Save");
  BtnOK = button("BtnOK", "OK");
  BtnCancel = button("BtnCancel", "Cancel");

  gbSearch = new QGroupBox(QStringLiteral("LAN search"), this);
  gbSearch->setObjectName(QStringLiteral("gbSearch"));
  BtnSearch = new QPushButton(QStringLiteral("Search"), gbSearch);
  BtnSearch->setObjectName(QStringLiteral("BtnSearch"));
  cbSearchDevType = new QComboBox(gbSearch);
  cbSearchDevType->setObjectName(QStringLiteral("cbSearchDevType"));
  cbSearchDevType->addItem(QStringLiteral("All devices"));
  cbSearchDevType->setCurrentIndex(0);
  cbSearchDevType->setEnabled(false);  // filled, never enabled
  auto* search = new QHBoxLayout(gbSearch);
  search->addWidget(cbSearchDevType, 1);
  search->addWidget(BtnSearch);

  gbDev = new QGroupBox(QStringLiteral("Device"), this);
  gbDev->setObjectName(QStringLiteral("gbDev"));
  // Each edit gets a buddy label in column 0 and spans columns 1 and 2 of the given row.
  auto edit = [this](const char* name, const char* label, QGridLayout* grid, int row) {
    auto* e = new QLineEdit(gbDev);
    e->setObjectName(QString::fromUtf8(name));
    auto* l = new QLabel(QString::fromUtf8(label), gbDev);
    l->setBuddy(e);
    grid->addWidget(l, row, 0);
    grid->addWidget(e, row, 1, 1, 2);
    return e;
  };
  auto* grid = new QGridLayout(gbDev);
  rbConnTypeNormal = new QRadioButton(QStringLiteral("Normal"), gbDev);
  rbConnTypeNormal->setObjectName(QStringLiteral("rbConnTypeNormal"));
  rbConnTypeP2P = new QRadioButton(QStringLiteral("P2P"), gbDev);
  rbConnTypeP2P->setObjectName(QStringLiteral("rbConnTypeP2P"));
  rbConnTypeNormal->setChecked(true);
  auto* conn = new QHBoxLayout;
  conn->addWidget(rbConnTypeNormal);
  conn->addWidget(rbConnTypeP2P);
  conn->addStretch(1);
  grid->addLayout(conn, 0, 0, 1, 3);
  EdtDevIP = edit("EdtDevIP", "Address:", grid, 1);
  EdtDataPort = edit("EdtDataPort", "Data port:", grid, 2);
  EdtChl = edit("EdtChl", "Channel:", grid, 3);
  EdtUserName = edit("EdtUserName", "User name:", grid, 4);
  EdtPassword = edit("EdtPassword", "Password:", grid, 5);
  // The fields the edits fill: addresses and credentials are never cut,
  // so the edits take no more than fits.
  vz::LimitUtf8Bytes(EdtDevIP, sizeof(TDevRecord::DevIP) - 1);
  // The minus one leaves the terminating zero of each fixed-size record field free, so a field of
  // N bytes accepts at most N−1 bytes of UTF-8.
  vz::LimitUtf8Bytes(EdtUserName, sizeof(TDevRecord::UserName) - 1);
  vz::LimitUtf8Bytes(EdtPassword, sizeof(TDevRecord::Password) - 1);
  vz::MaskPassword(EdtPassword);
  // Accepts zero to five digits, empty included. The value itself is not bounded here, so 99999
  // passes; the range is left to CheckSave, whose BadDataPort answer RefuseSave reports. The same
  // pattern serves the channel edit.
  const QRegularExpression digits(QStringLiteral("[0-9]{0,5}"));
  EdtDataPort->setValidator(new QRegularExpressionValidator(digits, EdtDataPort));
  EdtChl->setValidator(new QRegularExpressionValidator(digits, EdtChl));
  cbStreamType = new QComboBox(gbDev);
  cbStreamType->setObjectName(QStringLiteral("cbStreamType"));
  cbStreamEffect = new QComboBox(gbDev);
  cbStreamEffect->setObjectName(QStringLiteral("cbStreamEffect"));
  auto* lblType = new QLabel(QStringLiteral("Stream:"), gbDev);
  lblType->setBuddy(cbStreamType);
  auto* lblEffect = new QLabel(QStringLiteral("Effect:"), gbDev);
  lblEffect->setBuddy(cbStreamEffect);
  grid->addWidget(lblType, 6, 0);
  grid->addWidget(cbStreamType, 6, 1, 1, 2);
  grid->addWidget(lblEffect, 7, 0);
  grid->addWidget(cbStreamEffect, 7, 1, 1, 2);
  chbAudioActive = new QCheckBox(QStringLiteral("Audio"), gbDev);
  chbAudioActive->setObjectName(QStringLiteral("chbAudioActive"));
  grid->addWidget(chbAudioActive, 8, 1, 1, 2);
  BtnPing = new QPushButton(QStringLiteral("Ping"), gbDev);
  BtnPing->setObjectName(QStringLiteral("BtnPing"));
  BtnDevSetup = new QPushButton(QStringLiteral("Device setup"), gbDev);
  BtnDevSetup->setObjectName(QStringLiteral("BtnDevSetup"));
  grid->addWidget(BtnPing, 9, 1);
  grid->addWidget(BtnDevSetup, 9, 2);
  LblMsg = new QLabel(gbDev);
  LblMsg->setObjectName(QStringLiteral("LblMsg"));
  // One text line plus 4 px of height keeps the grid from jumping when a message appears or is
  // cleared.
  LblMsg->setMinimumHeight(LblMsg->fontMetrics().height() + 4);
  grid->addWidget(LblMsg, 10, 0, 1, 3);
  grid->setColumnStretch(1, 1);
  grid->setColumnStretch(2, 1);

  TimSearch = new QTimer(this);
  TimSearch->setObjectName(QStringLiteral("TimSearch"));
  // Single-shot, so each start sets one deadline and the timeout handler runs once per search.
  TimSearch->setSingleShot(true);
  TimMsg = new QTimer(this);
  TimMsg->setObjectName(QStringLiteral("TimMsg"));
  TimMsg->setSingleShot(true);

  auto* edits = new QGridLayout;
  edits->addWidget(BtnAdd, 0, 0);
  edits->addWidget(BtnUpdate, 0, 1);
  edits->addWidget(BtnDel, 0, 2);
  edits->addWidget(BtnSave, 0, 3);
  auto* okCancel = new QHBoxLayout;
  okCancel->addStretch(1);
  okCancel->addWidget(BtnOK);
  okCancel->addWidget(BtnCancel);
  auto* right = new QVBoxLayout;
  right->addWidget(gbSearch);
  right->addWidget(gbDev);
  right->addLayout(edits);
  right->addStretch(1);
  right->addLayout(okCancel);
  auto* root = new QHBoxLayout(this);
  root->addWidget(tvDev, 1);
  root->addLayout(right);
}

// Each combo box takes its items from one slash-separated language value, e.g. "Main stream/Sub
// stream" gives items 0 and 1, which a record's StreamType indexes. Every reload clears the box
// and selects item 0.
void TFDevManageDlg::LangFormLanguageChange(QObject* /*sender*/, const QString& /*language*/) {
  const struct {
    QComboBox* box;
    const char* key;
    const char* fallback;
  } lists[] = {{cbSearchDevType, "cbSearchDevType.Text", "All devices"},
               {cbStreamType, "cbStreamType.Text", "Main stream/Sub stream"},
               {cbStreamEffect, "cbStreamEffect.Text", "Real time/Balanced/Smooth"}};
  for (const auto& l : lists) {
    const QString items = LangForm->ReadFormValue(QString::fromUtf8(l.key), QString::fromUtf8(l.fallback));
    l.box->clear();
    l.box->addItems(items.split(QLatin1Char('/')));
    l.box->setCurrentIndex(0);
  }
}

QString TFDevManageDlg::FormText(const char* key, const char* fallback) const {
  // An empty message from the language falls back to the built-in text passed in.
  const QString text = LangForm->GetMsg(QString::fromUtf8(key), 1);
  return text.isEmpty() ? QString::fromUtf8(fallback) : text;
}

void TFDevManageDlg::ShowMsg(const QString& text) {
  LblMsg->setText(text);
  // start restarts a running timer, so every new text gets the full 5000 ms and an older message's
  // timer cannot clear it early.
  TimMsg->start(kMsgClear_ms);
}

void TFDevManageDlg::BuildTree() { DevTree::BuildTree(tvDev, *lst_); }

// A child node takes its parent's group. A group node without data counts as group 0, and a null
// node gives -1.
int TFDevManageDlg::GroupOfNode(QTreeWidgetItem* node) const {
  if (node == nullptr) return -1;
  if (node->parent() != nullptr) node = node->parent();
  const QVariant data = node->data(0, DevTree::kDataRole);
  return data.isValid() ? data.toInt() : 0;
}

vz::TDevNodeInfo TFDevManageDlg::InfoOf(QTreeWidgetItem* node) {
  vz::TDevNodeInfo info;
  if (node == nullptr) return info;
  // Level counts ancestors: top-level nodes are 0, their children 1, anything deeper 2. Only level
  // 1 looks up its record for the P2P flag.
  info.Level = node->parent() == nullptr ? 0 : (node->parent()->parent() == nullptr ? 1 : 2);
  info.Group = GroupOfNode(node);
  if (info.Level == 1) {
    if (const TDevRecord* r = lst_->FindById(DevTree::NodeId(node))) info.P2P = r->IsUsedP2P != 0;
  }
  return info;
}

TDevRecord* TFDevManageDlg::SelectedRecord() {
  // An id of 0 is taken as no device selected.
  const uint32_t id = DevTree::NodeId(tvDev->currentItem());
  return id == 0 ? nullptr : lst_->FindById(id);
}

void TFDevManageDlg::SetEditState(vz::TDevEditState state) {
  state_ = state;
  const vz::TDevNodeInfo node = InfoOf(tvDev->currentItem());
  // The enable rules depend on the state, the current node, whether its group can take another
  // device, and the P2P radio.
  const vz::TDevEditControls c =
      vz::DevEditControls(state, node, vz::CanAddTo(*lst_, node.Group), rbConnTypeP2P->isChecked());
  BtnAdd->setEnabled(c.Add);
  BtnUpdate->setEnabled(c.Update);
  BtnDel->setEnabled(c.Delete);
  BtnSave->setEnabled(c.Save);
  rbConnTypeNormal->setEnabled(c.ConnType);
  rbConnTypeP2P->setEnabled(c.ConnType);
  EdtDevIP->setEnabled(c.Address);
  EdtUserName->setEnabled(c.UserName);
  EdtPassword->setEnabled(c.Password);
  EdtDataPort->setEnabled(c.DataPort);
  cbStreamEffect->setEnabled(c.StreamEffect);
  chbAudioActive->setEnabled(c.Audio);
  EdtChl->setEnabled(c.Chl);
  cbStreamType->setEnabled(c.StreamType);
  // Ping and device setup also stay disabled while their pool job runs, whatever the rules allow.
  BtnPing->setEnabled(c.Ping && !pinging_);
  BtnDevSetup->setEnabled(c.DevSetup && !settingUp_);
}

// Changing the connection type keeps the state and only recomputes the enabled controls.
void TFDevManageDlg::rbConnTypeClick() { SetEditState(state_); }

// When the new item is not a device, the edits keep their old contents. Either way the editor
// returns to browse, dropping any Add or Update in progress.
void TFDevManageDlg::tvDevChange() {
  if (const TDevRecord* r = SelectedRecord()) {
    (r->IsUsedP2P != 0 ? rbConnTypeP2P : rbConnTypeNormal)->setChecked(true);
    vz::SetLimitedText(EdtDevIP, Text(vz::FieldText(r->DevIP)));
    EdtDataPort->setText(QString::number(r->DataPort));
    EdtChl->setText(QString::number(r->Chl));
    vz::SetLimitedText(EdtUserName, Text(vz::FieldText(r->UserName)));
    vz::SetLimitedText(EdtPassword, Text(vz::FieldText(r->Password)));
    // A stored index past the box's items gives -1, i.e. no selection; SaveInput later turns -1
    // into 0.
    cbStreamType->setCurrentIndex(r->StreamType < cbStreamType->count() ? r->StreamType : -1);
    cbStreamEffect->setCurrentIndex(r->StreamEffect < cbStreamEffect->count() ? r->StreamEffect : -1);
    chbAudioActive->setChecked(r->IsActiveAudio != 0);
  }
  SetEditState(vz::desBrowse);
}

bool TFDevManageDlg::tvDevDragOver(QTreeWidgetItem* node, QTreeWidgetItem* target) {
  return vz::CanDrop(*lst_, InfoOf(node), InfoOf(target));
}

void TFDevManageDlg::tvDevDragDrop(QTreeWidgetItem* node, QTreeWidgetItem* target) {
  // Rechecks CanDrop so a direct call obeys the same rule as the drag.
  if (!tvDevDragOver(node, target)) return;
  const uint32_t id = DevTree::NodeId(node);
  const int group = GroupOfNode(target);
  // The list changes first. The tree moves only if DropInto accepts, so the tree never shows a
  // move the list refused.
  if (!vz::DropInto(*lst_, id, group)) return;
  // The node becomes the target group's last child.
  QTreeWidgetItem* from = node->parent();
  QTreeWidgetItem* to = DevTree::FindGroupNode(tvDev, group);
  if (from == nullptr || to == nullptr) return;
  from->removeChild(node);
  to->addChild(node);
  to->setExpanded(true);
  tvDev->setCurrentItem(node);
  SetEditState(vz::desBrowse);
}

void TFDevManageDlg::BtnAddClick() {
  SetEditState(vz::desAdd);
  rbConnTypeNormal->setChecked(true);
  EdtDevIP->clear();
  EdtUserName->clear();
  EdtPassword->clear();
  EdtDataPort->setText(QStringLiteral("2000"));
  EdtChl->setText(QStringLiteral("0"));
  chbAudioActive->setChecked(true);
  SetEditState(vz::desAdd);  // the connection type was reset
  EdtDevIP->setFocus();
}

void TFDevManageDlg::BtnUpdateClick() {
  const TDevRecord* r = SelectedRecord();
  if (r == nullptr) return;
  // Save updates the record by editedId_, not by the current item. A selection change returns to
  // browse, where Save does nothing.
  editedId_ = r->Id;
  SetEditState(vz::desUpdate);
}

void TFDevManageDlg::BtnDelClick() {
  const TDevRecord* r = SelectedRecord();
  if (r == nullptr) return;
  const uint32_t id = r->Id;
  QString text = FormText("Msg_Delete", "Delete the device %s?");
  text.replace(QLatin1String("%s"), Text(vz::FieldText(r->DevIP)));
  // BtnDel stays disabled until answer, or any other state change, runs SetEditState.
  BtnDel->setEnabled(false);
  // Captures the id instead of the record pointer, since the list may change while the question is
  // open. The QPointer drops the answer if the dialog is gone. The tree node is deleted before the
  // record is removed.
  auto answer = [dlg = QPointer<TFDevManageDlg>(this), id](bool ok) {
    if (dlg == nullptr) return;
    if (ok) {
      delete DevTree::FindDevNode(dlg->tvDev, id);
      if (TDevRecord* gone = dlg->lst_->FindById(id)) dlg->lst_->Remove(gone);  // freed here
    }
    dlg->SetEditState(vz::desBrowse);
  };
  // When set, OnAsk replaces the message box and is handed the same answer callback.
  if (OnAsk) {
    OnAsk(text, answer);
    return;
  }
  auto* box = new QMessageBox(QMessageBox::Question, windowTitle(), text, QMessageBox::Ok | QMessageBox::Cancel,
                              this);
  box->setDefaultButton(QMessageBox::Ok);
  box->setAttribute(Qt::WA_DeleteOnClose);
  // open() returns at once and the choice arrives through finished. Any end other than the Ok
  // button counts as no.
  box->setWindowModality(Qt::WindowModal);
  connect(box, &QMessageBox::finished, this,
          [box, answer](int) { answer(box->clickedButton() == box->button(QMessageBox::Ok)); });
  box->open();
}

vz::TDevSaveInput TFDevManageDlg::SaveInput() const {
  vz::TDevSaveInput in;
  // Address and numbers are trimmed; user name and password are taken exactly as typed.
  in.Address = Utf8(EdtDevIP->text().trimmed());
  in.UserName = Utf8(EdtUserName->text());
  in.Password = Utf8(EdtPassword->text());
  in.DataPort = Utf8(EdtDataPort->text().trimmed());
  in.Chl = Utf8(EdtChl->text().trimmed());
  in.P2P = rbConnTypeP2P->isChecked();
  // Clamps -1 (no selection) to 0.
  in.StreamType = std::max(0, cbStreamType->currentIndex());
  in.StreamEffect = std::max(0, cbStreamEffect->currentIndex());
  in.Audio = chbAudioActive->isChecked();
  return in;
}

// Picks the message and the edit to focus for each refusal, with the address edit as default.
// EmptyUserName sets its field and falls through to share the empty-field message, and the two ifs
// pick the field for the password and port cases.
void TFDevManageDlg::RefuseSave(vz::TDevSaveCheck check) {
  QLineEdit* field = EdtDevIP;
  QString text;
  switch (check) {
    case vz::TDevSaveCheck::EmptyUserName:
      field = EdtUserName;
      [[fallthrough]];
    case vz::TDevSaveCheck::EmptyAddress:
    case vz::TDevSaveCheck::EmptyPassword:
    case vz::TDevSaveCheck::EmptyDataPort:
      if (check == vz::TDevSaveCheck::EmptyPassword) field = EdtPassword;
      if (check == vz::TDevSaveCheck::EmptyDataPort) field = EdtDataPort;
      text = FormText("Msg_Empty", "%s不能为空!").replace(QLatin1String("%s"), vz::FieldLabel(this, field));
      break;
    case vz::TDevSaveCheck::BadAddress:
      text = FormText("Msg_BadAddress", "%s is no IPv4 address or host name.")
                 .replace(QLatin1String("%s"), EdtDevIP->text());
      break;
    case vz::TDevSaveCheck::BadDataPort:
      field = EdtDataPort;
      text = FormText("Msg_BadPort", "The data port must be 1 ... 65535.");
      break;
    case vz::TDevSaveCheck::BadCredential:
      field = EdtUserName;
      text = FormText("Msg_TooLong", "User name and password hold at most 19 bytes.");
      break;
    case vz::TDevSaveCheck::Duplicate:
      text = FormText("Msg_DevExist", "The device %s already exists.")
                 .replace(QLatin1String("%s"), EdtDevIP->text().trimmed() + QLatin1Char(':') +
                                                   QString::number(vz::PortOf(Utf8(EdtDataPort->text().trimmed()))));
      break;
    case vz::TDevSaveCheck::Ok:
      return;
  }
  vz::ShowDlgMessage(OnShowMessage, this, text);
  field->setFocus();
  // For a duplicate the whole address is selected, so typing replaces it.
  if (check == vz::TDevSaveCheck::Duplicate) field->selectAll();
}

void TFDevManageDlg::BtnSaveClick() {
  if (state_ == vz::desBrowse) return;
  const vz::TDevSaveInput in = SaveInput();
  // Only Update passes the edited record's id; Add passes 0.
  const vz::TDevSaveCheck check = vz::CheckSave(*lst_, state_, in, state_ == vz::desUpdate ? editedId_ : 0);
  if (check != vz::TDevSaveCheck::Ok) {
    RefuseSave(check);
    return;
  }
  if (state_ == vz::desAdd) {
    const int group = GroupOfNode(tvDev->currentItem());
    QTreeWidgetItem* groupNode = DevTree::FindGroupNode(tvDev, group);
    // The new device takes a free pane of its group. A pane of 0 or a missing group node leaves
    // everything unchanged and the state stays Add.
    const uint16_t pane = vz::FreePane(*lst_, group);
    if (groupNode == nullptr || pane == 0) return;
    auto r = TDevLst::NewRecord();
    vz::FillRecord(*r, in, true);
    r->PlayGroup = static_cast<uint16_t>(group);
    r->PlayIndex = pane;
    const std::string nodeText = vz::DevNodeText(*r);
    // The record is read back through AddOrReplace's result, and the id it holds is stored in the
    // new node, which starts with the offline image.
    const TDevRecord* added = lst_->Get(lst_->AddOrReplace(std::move(r)));
    if (added == nullptr) return;
    auto* node = new QTreeWidgetItem(QStringList{Text(nodeText)});
    node->setData(0, DevTree::kDataRole, QVariant::fromValue<uint>(added->Id));
    DevTree::SetNodeImage(node, DevTree::kImgOffline);
    groupNode->addChild(node);
    groupNode->setExpanded(true);
  } else {
    TDevRecord* r = lst_->FindById(editedId_);
    if (r == nullptr) return;
    vz::FillRecord(*r, in, false);
    // The node's text is rebuilt from the updated record, since the address or port may have
    // changed.
    if (QTreeWidgetItem* node = DevTree::FindDevNode(tvDev, r->Id)) node->setText(0, Text(vz::DevNodeText(*r)));
  }
  SetEditState(vz::desBrowse);
}

// ---- LAN search: init and ask now, listen while the timer runs, then free.

void TFDevManageDlg::BtnSearchClick() {
  // g_searchDlg is process-wide, so only one dialog can search at a time.
  if (searching_ || g_searchDlg != nullptr) return;
  g_searchDlg = this;
  searching_ = true;
  BtnSearch->setEnabled(false);
  // If either call fails, the search ends at once, BtnSearch is enabled again and the tree is
  // rebuilt.
  if (!vzSearch_Init(&SearchCallback) || !vzSearch_SearchDevice()) {
    EndSearch();
    BuildTree();
    return;
  }
  // Replies are merged into the list as they arrive, but the tree is rebuilt only when the timer
  // fires.
  TimSearch->start(SearchTime_ms);
}

void TFDevManageDlg::TimSearchTimer() {
  EndSearch();
  // The tree is rebuilt to show the merged devices. Browse state follows because rebuilding
  // changes the current item.
  BuildTree();
  SetEditState(vz::desBrowse);
}

void TFDevManageDlg::EndSearch() {
  // Stopping the timer first keeps an early end from being followed by a second timeout.
  TimSearch->stop();
  vzSearch_Free();
  // Clears the pointer only if it still names this dialog.
  if (g_searchDlg == this) g_searchDlg = nullptr;
  searching_ = false;
  BtnSearch->setEnabled(true);
}

void TFDevManageDlg::SearchReply(int32_t devType, int32_t chlCount, int32_t dataPort, const char* devName,
                                 const char* devIP) {
  // Collects device ids in the tree's pre-order, i.e. the order shown, for MergeDialogSearch.
  std::vector<uint32_t> order;
  for (QTreeWidgetItemIterator it(tvDev); *it != nullptr; ++it) {
    if (const uint32_t id = DevTree::NodeId(*it)) order.push_back(id);
  }
  vz::MergeDialogSearch(*lst_, order, devType, chlCount, dataPort, devName, devIP);
}

void TFDevManageDlg::done(int result) {
  // OK, Cancel and Escape all go through done, so none of them closes the dialog mid-search.
  if (searching_) return;  // the search reports into this dialog until it ends
  QDialog::done(result);
}

void TFDevManageDlg::closeEvent(QCloseEvent* event) {
  // Covers the title bar's close button, which bypasses done.
  if (searching_) {
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

// ---- reachability and device setup, on the thread pool

void TFDevManageDlg::BtnPingClick() {
  if (pinging_) return;
  const std::string address = Utf8(EdtDevIP->text().trimmed());
  // An empty address does nothing and sets no flag.
  if (address.empty()) return;
  pinging_ = true;
  BtnPing->setEnabled(false);
  const int32_t port = vz::PortOf(Utf8(EdtDataPort->text().trimmed()));
  // finish is posted to the application object, not the dialog, so it still runs after the dialog
  // is destroyed; the QPointer tells it so.
  auto finish = [dlg = QPointer<TFDevManageDlg>(this)](vz::TDevPingOutcome out) {
    if (dlg == nullptr) return;
    dlg->pinging_ = false;
    // Recomputing the state re-enables Ping only if the rules still allow it.
    dlg->SetEditState(dlg->state_);
    if (out.Address.empty()) return;  // a serial nobody knows: nothing to say
    QString text = out.Online ? dlg->FormText("Online", "%s is online.") : dlg->FormText("Offline", "%s is offline.");
    dlg->ShowMsg(text.replace(QLatin1String("%s"), Text(out.Address)));
  };
  // The worker captures address, port, SerialLookupHost and DevSetupSteps by value, so later edits
  // do not affect a running ping.
  QThreadPool::globalInstance()->start(
      [address, port, host = SerialLookupHost, steps = DevSetupSteps, finish = std::move(finish)]() mutable {
        vz::TDevPingOutcome out = vz::PingDevice(address, port, host, steps);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [out = std::move(out), finish = std::move(finish)]() mutable { finish(std::move(out)); },
            Qt::QueuedConnection);
      });
}

void TFDevManageDlg::BtnDevSetupClick() {
  const TDevRecord* r = SelectedRecord();
  // P2P devices and a second concurrent setup are refused silently.
  if (r == nullptr || settingUp_ || r->IsUsedP2P != 0) return;
  vz::TDevSetupRequest request;
  // DevIP is the stored record field, while AddressEdit is the edit's current text, which may
  // differ.
  request.DevIP = std::string(vz::FieldText(r->DevIP));
  request.AddressEdit = Utf8(EdtDevIP->text().trimmed());
  request.UserName = Utf8(EdtUserName->text());
  request.Password = Utf8(EdtPassword->text());
  request.DataPort = vz::PortOf(Utf8(EdtDataPort->text().trimmed()));
  request.DevType = r->DevType;
  request.LookupHost = SerialLookupHost;
  settingUp_ = true;
  BtnDevSetup->setEnabled(false);
  auto finish = [dlg = QPointer<TFDevManageDlg>(this)](vz::TDevSetupOutcome out) {
    // The player handle is copied, and its release is posted to the pool so it runs off the GUI
    // thread.
    auto release = [player = out.Player] {
      QThreadPool::globalInstance()->start([player] { vz::ReleaseDevSetupPlayer(player); });
    };
    // For a destroyed dialog the player is released and nothing is shown.
    if (dlg == nullptr) {
      release();
      return;
    }
    if (out.PingUnavailable) {
      dlg->ShowMsg(dlg->FormText("PingUnavailable", "Ping is not available here; %s was not tested.")
                       .replace(QLatin1String("%s"), Text(out.Address)));
    }
    // Only a Ready outcome opens the configuration window, and its player is released once that
    // call returns. Any other outcome just clears the busy flag below.
    if (out.Stop == vz::TDevSetupStop::Ready) {
      const int lang = dlg->LangForm->GetLanguageID();
      if (dlg->OnShowDeviceConfig) {
        dlg->OnShowDeviceConfig(out.Player, lang);
      } else {
        vzNet_ShowDeviceConfig(out.Player, lang, 0);
      }
      release();
    }
    if (dlg == nullptr) return;  // the configuration window outlived the dialog
    dlg->settingUp_ = false;
    dlg->SetEditState(dlg->state_);
  };
  // PrepareDevSetup runs on the pool, and its outcome is posted back to the GUI thread in the same
  // way as the ping.
  QThreadPool::globalInstance()->start(
      [request = std::move(request), steps = DevSetupSteps, finish = std::move(finish)]() mutable {
        vz::TDevSetupOutcome out = vz::PrepareDevSetup(request, steps);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [out = std::move(out), finish = std::move(finish)]() mutable { finish(std::move(out)); },
            Qt::QueuedConnection);
      });
}
