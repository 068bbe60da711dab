#pragma once
// TFNetCfgDlg: the PC's network settings of one wired adapter, through
// NetworkManager (NetCfgNmcli). Reading and writing run nmcli on the global
// thread pool (QProcess with an argument list, never a shell) and post the
// outcome back; the dialog is disabled meanwhile. Where nmcli is missing or
// this user may not change system connections the dialog shows the values
// read-only and says why.
//
// OK validates the fields first (nothing runs when one is wrong: its edit
// gets the focus), then writes and applies; the real result,
// "SetCfgSucceed" or "SetCfgFail", is shown before the dialog closes with
// OK. GUI thread only.
#include <QDialog>
#include <vector>

#include "DlgMessage.h"
#include "NetCfgNmcli.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TLangForm;
class TLangMgr;

class TFNetCfgDlg : public QDialog {
  Q_OBJECT

 public:
  // Reads the adapters at once (on the pool).
  explicit TFNetCfgDlg(QWidget* parent = nullptr, TLangMgr* langMgr = nullptr);

  vz::TShowMessage OnShowMessage;

  QComboBox* cbNetAdapter;
  QRadioButton* rbStatic;
  QRadioButton* rbDHCP;
  QLineEdit* EdtDevIP;
  QLineEdit* EdtSubMark;
  QLineEdit* EdtGateway;
  QLineEdit* EdtDNS1;
  QLineEdit* EdtDNS2;
  QLabel* lblMsg;
  QPushButton* BtnOK;
  QPushButton* BtnCancel;
  TLangForm* LangForm;

  void cbNetAdapterChange(int index);
  void BtnOKClick();

  bool Busy() const { return busy_; }
  bool ReadOnly() const { return access_ != vz::TNetCfgAccess::Writable; }
  const std::vector<vz::TNetAdapter>& Adapters() const { return adapters_; }

  // nmcli through QProcess (argument list), for any thread.
  static vz::TNmcliResult RunNmcli(const std::vector<std::string>& args);

 private:
  void Loaded(vz::TNetCfgAccess access, std::vector<vz::TNetAdapter> adapters);
  void Written(bool ok);
  void UpdateControls();
  QString Msg(const char* key, const char* fallback) const;

  std::vector<vz::TNetAdapter> adapters_;  // GUI thread
  vz::TNetCfgAccess access_ = vz::TNetCfgAccess::NotPermitted;
  bool busy_ = true;
};
