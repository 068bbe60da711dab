#pragma once
// TFSysParamDlg: the client's general settings (snapshot folder, start-up,
// display, the scheduled reboot, alarm sounds). It only shows and collects:
// the caller fills it (SetSettings), shows it and, after OK, takes the values
// back (GetSettings), saves and applies them. The dialog checks nothing: a
// folder or sound file is taken as typed.
//
// The reboot schedule is held as its four bytes (Reboot); the three reboot
// controls change it through vz::RebootScheduleOf. A language's "cbW1.Text"
// replaces the rule texts only with exactly 13 items (RebootRuleTexts).
// Sounds play through a TWavPlayer of the dialog's own, on its thread.
//
// GUI thread only. Tests drive the handlers without exec(); OnAskFileName and
// OnAskFolder replace the file and folder dialogs, OnPlaySound the player.
#include <QDialog>
#include <QString>
#include <functional>
#include <memory>

#include "AppSettings.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFileDialog;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTimeEdit;
class QWidget;
class TLangForm;
class TLangMgr;

namespace vz {
class TWavPlayer;
}

class TFSysParamDlg : public QDialog {
  Q_OBJECT

 public:
  // Asks for a file or folder starting at initial; answer("") when cancelled.
  using TAskEvent = std::function<void(const QString& initial, std::function<void(const QString& chosen)> answer)>;

  explicit TFSysParamDlg(QWidget* parent = nullptr, TLangMgr* langMgr = nullptr);
  ~TFSysParamDlg() override;

  // The controls of the settings table; bootAutoRun is the start with the
  // desktop. IsFullScreenToDeskTop is carried through unchanged.
  void SetSettings(const TAppSettings& settings, bool bootAutoRun);
  void GetSettings(TAppSettings& settings, bool& bootAutoRun) const;

  TRebootSchedule Reboot;  // rule, hour, minute, days

  TAskEvent OnAskFileName;  // default: OD
  TAskEvent OnAskFolder;    // default: a folder dialog
  std::function<void(const QString& file)> OnPlaySound;  // default: the dialog's TWavPlayer

  // Controls, named as the language files know them.
  QTabWidget* PC;
  QWidget* tsNormal;
  QWidget* tsAlarm;
  QLineEdit* edtSnapshotPath;
  QPushButton* BtnSnapShotPath;
  QCheckBox *chkRunAutoLogin, *chkBootAutoRun, *chkRunAutoPlay, *chkImgEqualScaling, *chkAutoAdjustTime,
      *chkIsFullScreen, *chkIsFullScreenToDeskTop, *chkForcedSubStream;
  QComboBox* cbDDrawMode;
  QGroupBox* gbTimReboot;
  QComboBox* cbTimReboot;
  QTimeEdit* dtLblTimRebootHM;
  QComboBox* cbTimeReboot_days;
  QLabel* LblDays;
  QCheckBox* chkAlmSoundActive;
  QGroupBox* rgAlmTouchPriority;
  QRadioButton* AlmTouchPriority[3];  // the radio group's items: "None", "Motion", "DI"
  QButtonGroup* AlmTouchPriorityGroup;
  QLineEdit* edtAlmSoundFileName_MD;
  QPushButton *BtnAlmSoundFileName_MD, *BtnAlmSoundPlay_MD;
  QLineEdit* edtAlmSoundFileName_DI;
  QPushButton *BtnAlmSoundFileName_DI, *BtnAlmSoundPlay_DI;
  QFileDialog* OD;
  QPushButton *BtnOK, *BtnCancel;
  TLangForm* LangForm;

  // Handlers.
  void FormShow();
  void cbTimRebootChange();  // any of the three reboot controls
  void chkAlmSoundActiveClick();
  void BtnAlmSoundFileNameClick(QLineEdit* edit);
  void BtnAlmSoundPlayClick(QLineEdit* edit);
  void BtnSnapShotPathClick();
  void LangFormLanguageChange(QObject* sender, const QString& language);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void BuildLayout();
  QWidget* BuildNormalPage();
  QWidget* BuildAlarmPage();

  bool showing_ = false;  // FormShow sets the reboot controls: no change events meanwhile
  std::unique_ptr<vz::TWavPlayer> player_;
};
