#pragma once
// TIAxPlay: the embeddable live-view control "IAxPlay". A host binds to it
// late, by name, through Qt's meta-object system, which plays the part of a
// type library: every method is Q_INVOKABLE, every property a Q_PROPERTY,
// every event a signal, each under its interface name, and the dispatch ids
// are class information ("DispId:<member>" for methods and properties of
// IIAxPlay, "EventDispId:<event>" for IIAxPlayEvents). vzAx_CreateControl
// (vzSDK.h) creates one as a child of a host's widget.
//
// The control holds at most one live player (vzNet_) and one file player
// (vzFile_) and turns their callbacks into signals. Methods answer what the
// interface's final out-parameter carried as their return value; where a
// method has further out-parameters (AxNet_Get_Colors) the return value is a
// map of them with "Result".
//
// Threads. Methods, properties and the form's events belong to the GUI
// thread (the thread of the host's QApplication). The callbacks' signals
// come from the SDK's threads:
//  - OnNet_VideoData, OnNet_AudioData, OnFile_VideoData, OnFile_AudioData
//    are emitted on the reading (or file playback) thread with a copy of
//    the frame's payload: the QByteArray stays valid after the call, so a
//    queued (or automatic) connection to a receiver on the GUI thread is
//    safe. Nothing is copied while no receiver is connected.
//  - OnNet_RenderAfter and OnFile_RenderAfter are emitted on the thread
//    that drew the picture; dc (a QPainter*) is valid only during the call,
//    so connect them with Qt::DirectConnection only and return quickly.
//  - OnNet_Alarm is posted to the control (message WM_USER + 3) and emitted
//    on the GUI thread.
// Before the live player is freed its callbacks are cleared, which waits for
// a callback in flight, so no signal of a freed player arrives.
//
// Window messages: the SDK posts its players' messages to the application
// object with the player in WParam; each control takes only those of its own
// player (two controls in one host stay apart): WM_USER + 256 re-reads the
// picture size, + 258 shows "Connecting" on the pane grid, + 260 clears it.
// Messages posted to the control itself: + 3 raises OnNet_Alarm, + 4 raises
// OnNet_RenderAfter(WParam, LParam), + 261 (after AxNet_Disconn) clears the
// text.
#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QMetaMethod>
#include <QString>
#include <QVariantMap>
#include <QWidget>
#include <array>
#include <atomic>
#include <functional>
#include <string>

#include "class_OwnedDsp.h"
#include "vzSDK.h"

class QBoxLayout;
class TSplitWindowEx;
class TLangForm;

namespace vzsdk {

class TFLoginDlg;

class TIAxPlay : public QWidget {
  Q_OBJECT
  Q_CLASSINFO("TypeLibrary", "AxOCX")
  Q_CLASSINFO("CoClass", "IAxPlay")
  Q_CLASSINFO("Interface", "IIAxPlay")
  Q_CLASSINFO("EventInterface", "IIAxPlayEvents")
  // methods
  Q_CLASSINFO("DispId:AxNet_Connect", "217")
  Q_CLASSINFO("DispId:AxNet_Disconn", "218")
  Q_CLASSINFO("DispId:AxNet_PTZControl", "219")
  Q_CLASSINFO("DispId:AxNet_Play", "221")
  Q_CLASSINFO("DispId:AxNet_Stop", "222")
  Q_CLASSINFO("DispId:AxNet_SaveToJpg", "237")
  Q_CLASSINFO("DispId:AxNet_StartNmlRec", "238")
  Q_CLASSINFO("DispId:AxNet_StopNmlRec", "239")
  Q_CLASSINFO("DispId:GetLanguageText", "234")
  Q_CLASSINFO("DispId:AxNet_AudioPlayMask", "242")
  Q_CLASSINFO("DispId:AxNet_GetDevTime", "243")
  Q_CLASSINFO("DispId:AxNet_SetDevTime", "244")
  Q_CLASSINFO("DispId:AxNet_SetRecTimeLen", "245")
  Q_CLASSINFO("DispId:AxNet_IsConnect", "231")
  Q_CLASSINFO("DispId:AxNet_IsPlay", "232")
  Q_CLASSINFO("DispId:AxNet_SetRecPath", "223")
  Q_CLASSINFO("DispId:AxNet_IsNmlRec", "247")
  Q_CLASSINFO("DispId:AxNet_SetDecodeStyle", "249")
  Q_CLASSINFO("DispId:AxNet_SetDevReboot", "250")
  Q_CLASSINFO("DispId:AxNet_SetDevDefault", "251")
  Q_CLASSINFO("DispId:AxNet_Get_Colors", "252")
  Q_CLASSINFO("DispId:AxNet_Set_Colors", "253")
  Q_CLASSINFO("DispId:AxNet_Set_ColorDefault", "276")
  Q_CLASSINFO("DispId:AxNet_SerialTranslate", "254")
  Q_CLASSINFO("DispId:AxNet_ShowDeviceConfig", "256")
  Q_CLASSINFO("DispId:AxNet_ClearAlarm", "269")
  Q_CLASSINFO("DispId:AxNet_AddDspInfo", "240")
  Q_CLASSINFO("DispId:AxNet_DelDspInfo", "241")
  Q_CLASSINFO("DispId:AxFile_Open", "258")
  Q_CLASSINFO("DispId:AxFile_PlayCtrl", "261")
  Q_CLASSINFO("DispId:AxFile_GetPlayState", "262")
  Q_CLASSINFO("DispId:AxFile_Close", "263")
  Q_CLASSINFO("DispId:AxFile_AudioMute", "264")
  Q_CLASSINFO("DispId:AxFile_AddDspInfo", "259")
  Q_CLASSINFO("DispId:AxFile_DelDspInfo", "260")
  Q_CLASSINFO("DispId:AxFile_PlayFile", "270")
  // the control's properties
  Q_CLASSINFO("DispId:DevIP", "225")
  Q_CLASSINFO("DispId:SvrIP", "226")
  Q_CLASSINFO("DispId:DataPort", "227")
  Q_CLASSINFO("DispId:UserName", "228")
  Q_CLASSINFO("DispId:Password", "229")
  Q_CLASSINFO("DispId:DevType", "235")
  Q_CLASSINFO("DispId:Talk", "257")
  Q_CLASSINFO("DispId:OcxSetupPath", "265")
  Q_CLASSINFO("DispId:Languages", "233")
  Q_CLASSINFO("DispId:FileVersion", "266")
  Q_CLASSINFO("DispId:SoftVersion", "267")
  Q_CLASSINFO("DispId:SelectChannel", "271")
  Q_CLASSINFO("DispId:Brightness", "272")
  Q_CLASSINFO("DispId:Contrast", "273")
  Q_CLASSINFO("DispId:Hue", "274")
  Q_CLASSINFO("DispId:Saturation", "275")
  Q_CLASSINFO("DispId:Sharpness", "224")
  Q_CLASSINFO("DispId:AudioMute", "277")
  Q_CLASSINFO("DispId:Zoom", "279")
  Q_CLASSINFO("DispId:FullScreen", "280")
  Q_CLASSINFO("DispId:WebPort", "220")
  // the form's standard properties
  Q_CLASSINFO("DispId:Visible", "201")
  Q_CLASSINFO("DispId:AutoScroll", "202")
  Q_CLASSINFO("DispId:AutoSize", "203")
  Q_CLASSINFO("DispId:AxBorderStyle", "204")
  Q_CLASSINFO("DispId:Caption", "-518")
  Q_CLASSINFO("DispId:Color", "-501")
  Q_CLASSINFO("DispId:Font", "-512")
  Q_CLASSINFO("DispId:KeyPreview", "205")
  Q_CLASSINFO("DispId:PixelsPerInch", "206")
  Q_CLASSINFO("DispId:PrintScale", "207")
  Q_CLASSINFO("DispId:Scaled", "208")
  Q_CLASSINFO("DispId:Active", "209")
  Q_CLASSINFO("DispId:DropTarget", "210")
  Q_CLASSINFO("DispId:HelpFile", "211")
  Q_CLASSINFO("DispId:ScreenSnap", "212")
  Q_CLASSINFO("DispId:SnapBuffer", "213")
  Q_CLASSINFO("DispId:DoubleBuffered", "214")
  Q_CLASSINFO("DispId:AlignDisabled", "215")
  Q_CLASSINFO("DispId:VisibleDockClientCount", "216")
  Q_CLASSINFO("DispId:Enabled", "-514")
  // events
  Q_CLASSINFO("EventDispId:OnActivate", "201")
  Q_CLASSINFO("EventDispId:OnClick", "202")
  Q_CLASSINFO("EventDispId:OnCreate", "203")
  Q_CLASSINFO("EventDispId:OnDblClick", "204")
  Q_CLASSINFO("EventDispId:OnDestroy", "205")
  Q_CLASSINFO("EventDispId:OnDeactivate", "206")
  Q_CLASSINFO("EventDispId:OnKeyPress", "207")
  Q_CLASSINFO("EventDispId:OnPaint", "208")
  Q_CLASSINFO("EventDispId:OnNet_RenderAfter", "209")
  Q_CLASSINFO("EventDispId:OnNet_Alarm", "210")
  Q_CLASSINFO("EventDispId:OnNet_VideoData", "211")
  Q_CLASSINFO("EventDispId:OnNet_AudioData", "212")
  Q_CLASSINFO("EventDispId:OnFile_RenderAfter", "213")
  Q_CLASSINFO("EventDispId:OnFile_VideoData", "214")
  Q_CLASSINFO("EventDispId:OnFile_AudioData", "215")
  Q_CLASSINFO("EventDispId:OnChannelSelect", "216")

  Q_PROPERTY(QString DevIP READ GetDevIP WRITE SetDevIP)
  Q_PROPERTY(QString SvrIP READ GetSvrIP WRITE SetSvrIP)
  Q_PROPERTY(int DataPort READ GetDataPort WRITE SetDataPort)
  Q_PROPERTY(QString UserName READ GetUserName WRITE SetUserName)
  Q_PROPERTY(QString Password READ GetPassword WRITE SetPassword)
  Q_PROPERTY(int DevType READ GetDevType WRITE SetDevType)
  Q_PROPERTY(bool Talk READ GetTalk WRITE SetTalk)
  Q_PROPERTY(QString OcxSetupPath READ GetOcxSetupPath)
  Q_PROPERTY(int Languages READ GetLanguages WRITE SetLanguages)
  Q_PROPERTY(QString FileVersion READ GetFileVersion WRITE SetFileVersion)
  Q_PROPERTY(QString SoftVersion READ GetSoftVersion WRITE SetSoftVersion)
  Q_PROPERTY(int SelectChannel READ GetSelectChannel)
  Q_PROPERTY(int Brightness READ GetBrightness WRITE SetBrightness)
  Q_PROPERTY(int Contrast READ GetContrast WRITE SetContrast)
  Q_PROPERTY(int Hue READ GetHue WRITE SetHue)
  Q_PROPERTY(int Saturation READ GetSaturation WRITE SetSaturation)
  Q_PROPERTY(int Sharpness READ GetSharpness WRITE SetSharpness)
  Q_PROPERTY(bool AudioMute READ GetAudioMute WRITE SetAudioMute)
  Q_PROPERTY(int Zoom READ GetZoom WRITE SetZoom)
  Q_PROPERTY(bool FullScreen READ GetFullScreen WRITE SetFullScreen)
  Q_PROPERTY(QString WebPort READ GetWebPort WRITE SetWebPort)

  Q_PROPERTY(bool Visible READ GetVisible WRITE SetVisibleProp)
  Q_PROPERTY(bool AutoScroll READ GetAutoScroll WRITE SetAutoScroll)
  Q_PROPERTY(bool AutoSize READ GetAutoSize WRITE SetAutoSize)
  Q_PROPERTY(int AxBorderStyle READ GetAxBorderStyle WRITE SetAxBorderStyle)
  Q_PROPERTY(QString Caption READ GetCaption WRITE SetCaption)
  Q_PROPERTY(int Color READ GetColor WRITE SetColor)
  Q_PROPERTY(QFont Font READ GetFont WRITE SetFont)
  Q_PROPERTY(bool KeyPreview READ GetKeyPreview WRITE SetKeyPreview)
  Q_PROPERTY(int PixelsPerInch READ GetPixelsPerInch WRITE SetPixelsPerInch)
  Q_PROPERTY(int PrintScale READ GetPrintScale WRITE SetPrintScale)
  Q_PROPERTY(bool Scaled READ GetScaled WRITE SetScaled)
  Q_PROPERTY(bool Active READ GetActive)
  Q_PROPERTY(bool DropTarget READ GetDropTarget WRITE SetDropTarget)
  Q_PROPERTY(QString HelpFile READ GetHelpFile WRITE SetHelpFile)
  Q_PROPERTY(bool ScreenSnap READ GetScreenSnap WRITE SetScreenSnap)
  Q_PROPERTY(int SnapBuffer READ GetSnapBuffer WRITE SetSnapBuffer)
  Q_PROPERTY(bool DoubleBuffered READ GetDoubleBuffered WRITE SetDoubleBuffered)
  Q_PROPERTY(bool AlignDisabled READ GetAlignDisabled)
  Q_PROPERTY(int VisibleDockClientCount READ GetVisibleDockClientCount)
  Q_PROPERTY(bool Enabled READ GetEnabled WRITE SetEnabledProp)

 public:
  static constexpr int32_t kConnectTimeOutMs = 20000;
  static constexpr int kDefaultDataPort = 3001;
  // The messages the control takes (WM_USER + n).
  static constexpr uint32_t kMsgAlarm = 0x400 + 3;
  static constexpr uint32_t kMsgRenderAfter = 0x400 + 4;
  static constexpr uint32_t kMsgPictureSize = 0x400 + 256;
  static constexpr uint32_t kMsgConnecting = 0x400 + 258;
  static constexpr uint32_t kMsgConnected = 0x400 + 260;
  static constexpr uint32_t kMsgDisconnected = 0x400 + 261;

  explicit TIAxPlay(QWidget* parent = nullptr);
  ~TIAxPlay() override;

  // Controls alive in this process (DllCanUnloadNow).
  static int LiveCount();

  // ---- methods of IIAxPlay
  Q_INVOKABLE bool AxNet_Connect();
  Q_INVOKABLE bool AxNet_Disconn();
  Q_INVOKABLE bool AxNet_PTZControl(int Cmd, int Chl, int Speed, int SetPoint);
  Q_INVOKABLE bool AxNet_Play(uint VideoChlMask, uint AudioChlMask);
  Q_INVOKABLE bool AxNet_Stop();
  Q_INVOKABLE bool AxNet_SaveToJpg(int Chl, const QString& aFile);
  Q_INVOKABLE bool AxNet_StartNmlRec(int Chl);
  Q_INVOKABLE bool AxNet_StopNmlRec(int Chl);
  Q_INVOKABLE QString GetLanguageText(const QString& Section, const QString& Ident);
  Q_INVOKABLE bool AxNet_AudioPlayMask(qulonglong Mask);
  Q_INVOKABLE int AxNet_GetDevTime();
  Q_INVOKABLE bool AxNet_SetDevTime(qlonglong dt);
  Q_INVOKABLE bool AxNet_SetRecTimeLen(int NmlTimeLen, int AlmPrevTimeLen, int AlmTimeLen);
  Q_INVOKABLE bool AxNet_IsConnect();
  Q_INVOKABLE bool AxNet_IsPlay();
  Q_INVOKABLE bool AxNet_SetRecPath(const QString& NmlRecPath, const QString& AlmRecPath, const QString& SnapshotPath);
  Q_INVOKABLE bool AxNet_IsNmlRec(int Chl);
  Q_INVOKABLE bool AxNet_SetDecodeStyle(int DecodeStyle);
  Q_INVOKABLE bool AxNet_SetDevReboot();
  Q_INVOKABLE bool AxNet_SetDevDefault();
  // {"Result", "aBrightness", "aContrast", "aHue", "aSaturation", "aSharpness"}.
  Q_INVOKABLE QVariantMap AxNet_Get_Colors(int aChl);
  Q_INVOKABLE bool AxNet_Set_Colors(int aChl, int aBrightness, int aContrast, int aHue, int aSaturation,
                                    int aSharpness);
  Q_INVOKABLE bool AxNet_Set_ColorDefault(int Chl);
  // The first BufLen bytes of Buf (at most Buf's size) go to the serial port.
  Q_INVOKABLE bool AxNet_SerialTranslate(const QByteArray& Buf, int BufLen);
  Q_INVOKABLE bool AxNet_ShowDeviceConfig(int LangIndex, int Flag);
  Q_INVOKABLE bool AxNet_ClearAlarm(int Chl);
  // PInfo: the address of a vzDspInfo of the host's. The control registers
  // a copy of its own, one per window and channel (a second add updates the
  // copy's rectangle); the host's record may go at once.
  Q_INVOKABLE bool AxNet_AddDspInfo(qulonglong PInfo);
  Q_INVOKABLE bool AxNet_DelDspInfo(qulonglong PInfo);
  Q_INVOKABLE bool AxFile_Open(const QString& FileName, qulonglong MsgHandle);
  Q_INVOKABLE bool AxFile_PlayCtrl(int PlayCtrl, int Speed, int Pos);
  Q_INVOKABLE int AxFile_GetPlayState();
  Q_INVOKABLE bool AxFile_Close();
  Q_INVOKABLE bool AxFile_AudioMute(bool Value);
  Q_INVOKABLE bool AxFile_AddDspInfo(qulonglong PInfo);
  Q_INVOKABLE bool AxFile_DelDspInfo(qulonglong PInfo);
  Q_INVOKABLE bool AxFile_PlayFile(const QString& FileName);

  // ---- properties of IIAxPlay
  QString GetDevIP() const { return devIP_; }
  void SetDevIP(const QString& v) { devIP_ = v; }
  QString GetSvrIP() const { return svrIP_; }
  void SetSvrIP(const QString& v) { svrIP_ = v; }
  int GetDataPort() const { return dataPort_; }
  void SetDataPort(int v) { dataPort_ = v; }
  QString GetUserName() const { return userName_; }
  void SetUserName(const QString& v) { userName_ = v; }
  QString GetPassword() const { return password_; }
  void SetPassword(const QString& v) { password_ = v; }
  int GetDevType() const { return devType_; }
  void SetDevType(int v) { devType_ = v; }
  bool GetTalk() const { return talk_ != nullptr; }
  void SetTalk(bool on);
  QString GetOcxSetupPath() const;
  int GetLanguages() const;
  void SetLanguages(int index);
  QString GetFileVersion() const;
  void SetFileVersion(const QString&) {}
  QString GetSoftVersion() const;
  void SetSoftVersion(const QString&) {}
  int GetSelectChannel() const;
  int GetBrightness() { return ColourGet(0); }
  void SetBrightness(int v) { ColourSet(0, v); }
  int GetContrast() { return ColourGet(1); }
  void SetContrast(int v) { ColourSet(1, v); }
  int GetHue() { return ColourGet(2); }
  void SetHue(int v) { ColourSet(2, v); }
  int GetSaturation() { return ColourGet(3); }
  void SetSaturation(int v) { ColourSet(3, v); }
  int GetSharpness() { return ColourGet(4); }
  void SetSharpness(int v) { ColourSet(4, v); }
  bool GetAudioMute() const { return audioMute_; }
  void SetAudioMute(bool on);
  int GetZoom() const { return zoom_; }
  void SetZoom(int v) { zoom_ = v; }
  bool GetFullScreen() const;
  void SetFullScreen(bool on);
  QString GetWebPort() const { return webPort_; }
  void SetWebPort(const QString& v) { webPort_ = v.isEmpty() ? QStringLiteral("80") : v; }

  // ---- the form's standard properties
  bool GetVisible() const { return isVisible(); }
  void SetVisibleProp(bool v) { setVisible(v); }
  bool GetAutoScroll() const { return form_.autoScroll; }
  void SetAutoScroll(bool v) { form_.autoScroll = v; }
  bool GetAutoSize() const { return form_.autoSize; }
  void SetAutoSize(bool v) { form_.autoSize = v; }
  int GetAxBorderStyle() const { return form_.borderStyle; }
  void SetAxBorderStyle(int v) { form_.borderStyle = v; }
  QString GetCaption() const { return windowTitle(); }
  void SetCaption(const QString& v) { setWindowTitle(v); }
  int GetColor() const;
  void SetColor(int bgr);
  QFont GetFont() const { return font(); }
  void SetFont(const QFont& v) { setFont(v); }
  bool GetKeyPreview() const { return form_.keyPreview; }
  void SetKeyPreview(bool v) { form_.keyPreview = v; }
  int GetPixelsPerInch() const { return logicalDpiY(); }
  void SetPixelsPerInch(int) {}
  int GetPrintScale() const { return form_.printScale; }
  void SetPrintScale(int v) { form_.printScale = v; }
  bool GetScaled() const { return form_.scaled; }
  void SetScaled(bool v) { form_.scaled = v; }
  bool GetActive() const { return isActiveWindow(); }
  bool GetDropTarget() const { return acceptDrops(); }
  void SetDropTarget(bool v) { setAcceptDrops(v); }
  QString GetHelpFile() const { return form_.helpFile; }
  void SetHelpFile(const QString& v) { form_.helpFile = v; }
  bool GetScreenSnap() const { return form_.screenSnap; }
  void SetScreenSnap(bool v) { form_.screenSnap = v; }
  int GetSnapBuffer() const { return form_.snapBuffer; }
  void SetSnapBuffer(int v) { form_.snapBuffer = v; }
  bool GetDoubleBuffered() const { return form_.doubleBuffered; }
  void SetDoubleBuffered(bool v) { form_.doubleBuffered = v; }
  bool GetAlignDisabled() const { return false; }
  int GetVisibleDockClientCount() const { return 0; }
  bool GetEnabled() const { return isEnabled(); }
  void SetEnabledProp(bool v) { setEnabled(v); }

  // ---- for the operator form and tests
  vzNetHandle NetHandle() const { return net_; }
  vzFileHandle FileHandle() const { return file_; }
  TSplitWindowEx* SplitWindow() const { return sw; }
  QWidget* PlayPanel() const { return PnlPlay; }
  // Channel shown in pane position 1 ... 64; -1 for a pane without one.
  int ChannelOfPane(int position) const;
  bool SubStream() const { return subStream_; }
  uint32_t LastVideoMask() const { return lastVideoMask_; }
  uint32_t LastAudioMask() const { return lastAudioMask_; }
  // Host records registered through AxNet_AddDspInfo and kept by the control.
  int OwnedDspCount() const { return netDsp_.Count(); }
  // The stored settings read at creation.
  int StreamEffect() const { return streamEffect_; }
  QString RecPath() const { return recPath_; }
  // Replaces the modal login dialog: answers false for Cancel.
  std::function<bool(TFLoginDlg& dialog)> RunLogin;

 signals:
  void OnActivate();
  void OnClick();
  void OnCreate();
  void OnDblClick();
  void OnDestroy();
  void OnDeactivate();
  void OnKeyPress(short& Key);
  void OnPaint();
  void OnNet_RenderAfter(void* dc, int Chl);
  void OnNet_Alarm(int AlmType, qlonglong AlmTime, int AlmChannel, const QString& DevIP, int Flag);
  void OnNet_VideoData(const QByteArray& Buf, int Len, int Chl, int IsIFrame, int StreamType);
  void OnNet_AudioData(const QByteArray& Buf, int Len, int Chl, int IsIFrame, int StreamType);
  void OnFile_RenderAfter(void* dc, int Chl);
  void OnFile_VideoData(const QByteArray& Buf, int Len, int Chl, int IsIFrame, int StreamType);
  void OnFile_AudioData(const QByteArray& Buf, int Len, int Chl, int IsIFrame, int StreamType);
  void OnChannelSelect(int Chl);

 protected:
  // The render mode handed to vzNet_Init as its system-memory-surfaces
  // argument; the bare control always passes 0.
  virtual int32_t RenderMode() const { return 0; }
  // The "Connecting" text and the layout follow the player; the operator
  // form relays it.
  void PlaceGrid();
  // The part of PnlPlay the pane grid is centred in (all of it here).
  virtual QRect GridArea() const;
  // Called after the language changed; the form re-labels itself.
  virtual void LanguageChanged() {}
  QBoxLayout* FormLayout;  // PnlPlay, and what the operator form adds beside it
  QWidget* PnlPlay;
  TSplitWindowEx* sw;
  TLangForm* LanguageForm;

  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct TFormProps {
    bool autoScroll = false;
    bool autoSize = false;
    int borderStyle = 0;
    bool keyPreview = false;
    int printScale = 0;
    bool scaled = true;
    QString helpFile;
    bool screenSnap = false;
    int snapBuffer = 10;
    bool doubleBuffered = true;
  };

  static void NetVideo(const uint8_t* buf, int32_t len, int32_t chl, int32_t iframe, int32_t stream, void* user);
  static void NetAudio(const uint8_t* buf, int32_t len, int32_t chl, int32_t iframe, int32_t stream, void* user);
  static void NetAlarm(int32_t type, int64_t time, int32_t chl, void* user);
  static void NetDraw(void* dc, int32_t chl, void* user);
  static void FileVideo(const uint8_t* buf, int32_t len, int32_t chl, int32_t iframe, int32_t stream, void* user);
  static void FileAudio(const uint8_t* buf, int32_t len, int32_t chl, int32_t iframe, int32_t stream, void* user);
  static void FileDraw(void* dc, int32_t chl, void* user);

  // True while a receiver is connected to the signal (data signals copy
  // nothing without one). Any thread.
  template <typename Signal>
  bool HasReceiver(Signal signal) const {
    return isSignalConnected(QMetaMethod::fromSignal(signal));
  }
  bool AskLogin();
  void HandleMessage(uint32_t msg, uintptr_t wparam, intptr_t lparam);
  void FreePlayer();
  void StopTalk();
  void ClearPanes();
  void RegisterPanes();
  void UnregisterPanes();
  void SyncTargets();
  void PaneSelected(int position);
  int ColourGet(int index);
  void ColourSet(int index, int value);
  void ReadColours(int chl);

  // Everything below belongs to the GUI thread.
  vzNetHandle net_ = nullptr;
  vzFileHandle file_ = nullptr;
  vzTalkHandle talk_ = nullptr;
  QString devIP_;
  QString svrIP_;
  int dataPort_ = kDefaultDataPort;
  QString userName_;
  QString password_;
  QString webPort_ = QStringLiteral("80");
  int devType_ = 0;
  bool subStream_ = false;
  uint32_t lastVideoMask_ = 0;
  uint32_t lastAudioMask_ = 0;
  std::array<int, 5> colours_{128, 128, 128, 128, 128};  // brightness, contrast, hue, saturation, sharpness
  bool audioMute_ = false;
  int zoom_ = 1;
  int streamEffect_ = 0;
  QString recPath_;
  int pictureWidth_ = 0;
  int pictureHeight_ = 0;
  TFormProps form_;
  // Pane targets of the live player (one per pane, channel in Channel) and
  // the file player's target (pane 1); registered while a player plays.
  std::array<vzDspInfo, 64> paneTargets_{};
  std::array<int, 64> paneChannel_{};
  int paneCount_ = 0;
  vzDspInfo fileTarget_{};
  // Copies of the host's records, in a list so their addresses stay put
  // while they are registered.
  TOwnedDsp netDsp_;
  TOwnedDsp fileDsp_;
  bool created_ = false;
};

}  // namespace vzsdk
