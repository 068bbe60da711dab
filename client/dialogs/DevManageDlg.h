#pragma once
// TFDevManageDlg: maintains the device list on a working copy of the
// registry (its own TDevLst, loaded from the folder's GroupLst.ini and
// DevLst.ini when the dialog is created). The caller merges Working() into
// its registry after OK (TDevLst::MergeFrom) and discards it otherwise; the
// dialog itself writes no file.
//
// The rules are vz:: functions of DevManageEdit.h; the dialog shows their
// answers. The LAN search runs as a state machine on a timer: answers arrive
// through the SDK's callback while the event loop runs, for 3000 ms; closing
// is refused meanwhile, and the destructor ends a search still running.
// Ping, the serial lookup and the device connect of BtnDevSetup run on the
// global thread pool and post their outcome back; an outcome for a dialog
// that is gone is dropped (a player it carries is freed on the pool).
//
// GUI thread only. Tests drive the handlers without exec(); OnShowMessage,
// OnAsk and OnShowDeviceConfig replace the boxes and the SDK's window.
#include <QDialog>
#include <QString>
#include <functional>
#include <memory>
#include <string>

#include "DevManageEdit.h"
#include "DevSetupSession.h"
#include "DlgMessage.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTimer;
class QTreeWidgetItem;
class TDevTreeView;
class TLangForm;
class TLangMgr;

class TFDevManageDlg : public QDialog {
  Q_OBJECT

 public:
  using TAskEvent = std::function<void(const QString& text, std::function<void(bool ok)> answer)>;

  // folder holds GroupLst.ini and DevLst.ini (the program folder).
  explicit TFDevManageDlg(const std::string& folder, QWidget* parent = nullptr, TLangMgr* langMgr = nullptr);
  ~TFDevManageDlg() override;

  TDevLst& Working() { return *lst_; }
  vz::TDevEditState EditState() const { return state_; }
  bool Searching() const { return searching_; }
  bool Pinging() const { return pinging_; }
  bool SettingUp() const { return settingUp_; }

  // The serial lookup service (empty: serials are not looked up).
  std::string SerialLookupHost;
  vz::TShowMessage OnShowMessage;
  TAskEvent OnAsk;
  // The SDK's configuration window (vzNet_ShowDeviceConfig) by default.
  std::function<void(vzNetHandle player, int langId)> OnShowDeviceConfig;
  vz::TDevSetupSteps DevSetupSteps;  // empty: the real lookup, echo and connect
  // How long a LAN search listens (3000 ms).
  int SearchTime_ms = 3000;

  // Controls, named as the language files know them.
  TDevTreeView* tvDev;
  QPushButton *BtnAdd, *BtnUpdate, *BtnDel, *BtnSave;
  QGroupBox* gbSearch;
  QPushButton* BtnSearch;
  QComboBox* cbSearchDevType;
  QGroupBox* gbDev;
  QLineEdit *EdtDevIP, *EdtUserName, *EdtPassword, *EdtDataPort, *EdtChl;
  QComboBox *cbStreamType, *cbStreamEffect;
  QCheckBox* chbAudioActive;
  QRadioButton *rbConnTypeNormal, *rbConnTypeP2P;
  QPushButton *BtnPing, *BtnDevSetup;
  QLabel* LblMsg;
  QPushButton *BtnOK, *BtnCancel;
  QTimer* TimSearch;  // ends the search
  QTimer* TimMsg;     // clears the message line
  TLangForm* LangForm;

  // Handlers.
  void tvDevChange();
  bool tvDevDragOver(QTreeWidgetItem* node, QTreeWidgetItem* target);
  void tvDevDragDrop(QTreeWidgetItem* node, QTreeWidgetItem* target);
  void BtnAddClick();
  void BtnUpdateClick();
  void BtnDelClick();
  void BtnSaveClick();
  void BtnSearchClick();
  void TimSearchTimer();
  void BtnPingClick();
  void BtnDevSetupClick();
  void rbConnTypeClick();
  void LangFormLanguageChange(QObject* sender, const QString& language);

  // The search callback's way in (module-level reference to the open dialog).
  void SearchReply(int32_t devType, int32_t chlCount, int32_t dataPort, const char* devName, const char* devIP);
  void ShowMsg(const QString& text);

  void done(int result) override;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildLayout();
  void BuildTree();
  void SetEditState(vz::TDevEditState state);
  vz::TDevNodeInfo InfoOf(QTreeWidgetItem* node);
  TDevRecord* SelectedRecord();
  int GroupOfNode(QTreeWidgetItem* node) const;
  vz::TDevSaveInput SaveInput() const;
  void RefuseSave(vz::TDevSaveCheck check);
  QString FormText(const char* key, const char* fallback) const;
  void EndSearch();

  std::unique_ptr<TDevLst> lst_;
  vz::TDevEditState state_ = vz::desBrowse;
  uint32_t editedId_ = 0;  // the record being updated
  bool searching_ = false;
  bool pinging_ = false;
  bool settingUp_ = false;
};
