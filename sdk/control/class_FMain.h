#pragma once
// TFMain: the control "IvzPlay", the bare control TIAxPlay with its operator
// panel: a row of buttons above the pane grid, a side panel with the PTZ pad
// and lens buttons, presets, colour rows and a logo, a language menu, the
// local-setup dialog, and a skin from the SDK's image folder. Everything of
// TIAxPlay (methods, properties, events, messages) is inherited unchanged.
//
// Settings: the record folder, snapshot folder and render mode live in the
// host program's own settings key (key "SoftWare\<host program>", sub-key
// "LocalSetup"); the hardware variant (key "SoftWare\vzSoft", sub-key
// "vzSDK", "IsHardType_Morvel") is read once at creation.
//
// Skin: "Skin.ini" and the pictures "<button>_PicDefault.png",
// "<button>_PicDown.png" and "<image>.png" are read from the user's skin
// folder (AppFolder() + "vzSDKImage/") first, then from the library's
// ("vzSDKImage/" beside it). BtnSave writes the user's folder only, never
// the installed library's.
//
// Threads: GUI thread. The logo is fetched on a worker into memory (at most
// kLogoMaxBytes) and handed back by a queued call; the destructor cancels
// and joins it. Device calls of the buttons are those of TIAxPlay.
//
// Tests drive the handlers directly; what would open a modal window or
// another program goes through RunLocalSetup and OpenFile, which tests
// replace.
#include <QPointer>
#include <QTimer>
#include <array>
#include <functional>
#include <memory>
#include <string>

#include "class_IAxPlay.h"

class QLabel;
class QLineEdit;
class QMenu;

namespace vzsdk {

class TFLocalSetupDlg;
class TImageButton;
class TLogoFetch;

class TFMain : public TIAxPlay {
  Q_OBJECT
  Q_CLASSINFO("CoClass", "IvzPlay")

 public:
  static constexpr int kButtonRowHeight = 42;
  static constexpr int kSidePanelWidth = 160;
  static constexpr int kLogoMaxBytes = 512 * 1024;

  explicit TFMain(QWidget* parent = nullptr);
  ~TFMain() override;

  // ---- button row
  TImageButton* BtnConn;
  TImageButton* BtnDisconn;
  TImageButton* BtnRec;
  TImageButton* BtnSnapShot;
  TImageButton* BtnTalk;
  TImageButton* BtnClearAlarm;
  TImageButton* BtnMute;
  TImageButton* BtnPlayLocal;
  TImageButton* BtnPlayRemote;
  TImageButton* BtnDevSetup;
  TImageButton* BtnLocalSetup;
  TImageButton* BtnLanguage;
  TImageButton* BtnSave;
  TImageButton* BtnLoad;
  TImageButton* BtnClear;
  QWidget* PnlButtons;
  // ---- side panel
  QWidget* PnlControl;
  TImageButton* BtnUp;
  TImageButton* BtnDown;
  TImageButton* BtnLeft;
  TImageButton* BtnRight;
  TImageButton* BtnLeftUp;
  TImageButton* BtnRightUp;
  TImageButton* BtnLeftDown;
  TImageButton* BtnRightDown;
  TImageButton* BtnAuto;
  TImageButton* BtnIrisDec;
  TImageButton* BtnIrisAdd;
  TImageButton* BtnZoomDec;
  TImageButton* BtnZoomAdd;
  TImageButton* BtnFocusDec;
  TImageButton* BtnFocusAdd;
  TImageButton* BtnSetPoint;
  TImageButton* BtnGotoPoint;
  QWidget* PnlPTZSetGo;
  std::array<TImageButton*, 16> BtnPoint{};
  QLineEdit* edtptzPoint;
  TImageButton* BtnPointOK;
  // Colour rows: brightness, contrast, saturation, hue, sharpness (tags 1 ... 5).
  std::array<TImageButton*, 5> BtnColorDec{};
  std::array<TImageButton*, 5> BtnColorAdd{};
  std::array<QLabel*, 5> LblColorName{};
  std::array<QLabel*, 5> LblColor{};
  TImageButton* BtnResetColor;
  QLabel* ImgLogo;
  QMenu* pmLanguage;
  QTimer* TimLogo;

  // ---- handlers
  void BtnConnClick();
  void BtnDisconnClick();
  void BtnRecClick();
  void BtnSnapShotClick();
  void BtnTalkClick();
  void BtnClearAlarmClick();
  void BtnMuteClick();
  void BtnPlayLocalClick();
  void BtnPlayRemoteClick();
  void BtnDevSetupClick();
  void BtnLocalSetupClick();
  void BtnLanguageClick();
  void BtnSaveClick();
  void BtnLoadClick();
  void BtnClearClick();
  void PtzMouseDown(TImageButton* button);
  void PtzMouseUp(TImageButton* button);
  void BtnAutoClick();
  void BtnSetPointClick();
  void BtnGotoPointClick();
  void BtnPointClick(TImageButton* button);
  void BtnPointOKClick();
  void ColorClick(TImageButton* button);
  void BtnResetColorClick();
  void TimLogoTimer();

  // ---- settings and state
  QString RecordFolder() const { return recordFolder_; }
  QString SnapshotFolder() const { return snapshotFolder_; }
  int DDrawMode() const { return renderMode_; }
  bool HardwareVariant() const { return hardware_; }
  int ScanMode() const { return scanMode_; }
  // The user's skin folder (written by BtnSave) and the library's.
  static QString UserSkinFolder();
  static QString LibrarySkinFolder();
  // The folder of the library file (with "/"); its "vzSDK.dat", when there
  // is one, replaces parts of the built-in layout (AxLayoutFile.h).
  static QString LibraryFolder();

  // Replaceable for tests: the local-setup dialog's modal run (true for OK)
  // and the opening of a snapshot with the desktop's viewer.
  std::function<bool(TFLocalSetupDlg& dialog)> RunLocalSetup;
  std::function<void(const QString& file)> OpenFile;
  // The web port handed to the remote record search (0: the device's own).
  int RemoteWebPort() const;

 protected:
  int32_t RenderMode() const override { return renderMode_; }
  QRect GridArea() const override;
  void LanguageChanged() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TImageButton* MakeButton(QWidget* parent, const char* name, const char* caption, int tag = 0);
  void BuildButtonRow();
  void BuildSidePanel();
  void ApplyHardwareVariant();
  void ReadLocalSetup();
  void SendPtz(int cmd, int speed, int point);
  bool Connected();
  void LogoArrived(const QByteArray& bytes);
  void ShowColours();
  QList<TImageButton*> ImageButtons() const;

  QString recordFolder_;
  QString snapshotFolder_;
  int renderMode_ = 0;
  bool hardware_ = false;
  int scanMode_ = 0;
  int pointTag_ = 0;
  std::unique_ptr<TLogoFetch> logo_;
};

}  // namespace vzsdk
