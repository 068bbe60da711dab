#pragma once
// TFRecCfgDlg: local recording settings. Which storage roots receive
// recordings (and adding or removing roots), how long normal and alarm files
// run, whether alarms record, and per device channel the schedule (manual,
// always, or a weekly hour plan) and the stream recorded.
//
// It edits copies: its own device list loaded from GroupLst.ini and
// DevLst.ini (so channels only in memory do not appear), the 396-byte disk
// table (DiskTable) and the storage roots (Roots), all filled by the caller.
// OK writes the disk list's check marks into DiskTable and the schedules into
// the application's registry (AppList) and accepts; the caller applies the
// rest (ConsoleRecording). Cancel changes nothing.
//
// The rules without a window are RecCfgLogic.h. GUI thread only; tests drive
// the handlers without exec().
#include <QDialog>
#include <memory>

#include "DiskTable.h"
#include "StorageRoots.h"

class QCheckBox;
class QComboBox;
class QFileDialog;
class QGroupBox;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TDevLst;
struct TDevRecord;
class TLangForm;
class TLangMgr;

class TFRecCfgDlg : public QDialog {
  Q_OBJECT

 public:
  // devFolder holds GroupLst.ini and DevLst.ini (the dialog's own copy is
  // loaded from there).
  TFRecCfgDlg(QWidget* parent, const std::string& devFolder, TLangMgr* langMgr = nullptr);
  ~TFRecCfgDlg() override;

  // The copies the caller fills before showing and reads after OK.
  alignas(4) uint8_t DiskTable[TDiskTable::kSize] = {};
  TStorageRoots Roots;
  TDevLst* AppList = nullptr;
  TDevLst& List() { return *list_; }
  // Refills the disk list from DiskTable and Roots.
  void FillDiskList();

  // Controls, named as the language files know them.
  QTreeWidget* tvDev;
  QGroupBox* gbDiskCfg;
  QTreeWidget* lvRecPath;
  QPushButton* BtnAddRoot;
  QPushButton* BtnRemoveRoot;
  QSpinBox* edtRecTimeLenNml;
  QSpinBox* edtRecTimeLenAlm;
  QCheckBox* ChkAlarmAutoRec;
  QGroupBox* gbRecCfg;
  QRadioButton* rb_RecManual;
  QRadioButton* rb_RecAuto;
  QRadioButton* rb_RecPlan;
  QComboBox* cbStreamType;
  QTableWidget* Grid;
  QPushButton* BtnSameGroup;
  QPushButton* BtnSameAll;
  QPushButton* BtnOK;
  QPushButton* BtnCancel;
  QFileDialog* RootDialog;
  TLangForm* LangForm = nullptr;

  // Handlers.
  void tvDevChange();
  void RecCfgChange();  // a radio button or the stream list
  void GridClick(int row, int column);
  void BtnSameGroupClick();
  void BtnSameAllClick();
  void BtnOKClick();
  void BtnAddRootClick();
  // A folder chosen in RootDialog becomes the first free slot's root.
  bool AddRoot(const QString& folder);
  void BtnRemoveRootClick();
  void LangFormLanguageChange();

 private:
  void BuildLayout();
  TDevRecord* Selected();
  void SetWeekLabels();
  void SetGridEnabled(bool on);
  void ClearGrid();

  std::unique_ptr<TDevLst> list_;
  bool loading_ = false;  // set while controls are filled from a record
};
