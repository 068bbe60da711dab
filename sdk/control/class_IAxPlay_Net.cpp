// TIAxPlay: the live player's methods (AxNet_) and their properties.
#include <QByteArray>
#include <QCoreApplication>
#include <QVariantMap>
#include <algorithm>

#include "AxPlayLogic.h"
#include "SdkLang.h"
#include "SplitWindowEx.h"
#include "VzMessageEvent.h"
#include "class_IAxPlay.h"

namespace vzsdk {

namespace {

std::string Std(const QString& s) { return s.toStdString(); }

}  // namespace

bool TIAxPlay::AxNet_Connect() {
  // An existing handle that is no longer connected is reused; only a live connection refuses.
  if (net_ != nullptr && vzNet_IsConnect(net_) != 0) return false;
  // A blank or whitespace-only user name defaults to "admin".
  if (userName_.trimmed().isEmpty()) userName_ = QStringLiteral("admin");
  // An empty password asks the user; cancelling the dialog ends the connect with false.
  if (password_.isEmpty() && !AskLogin()) return false;
  // The player handle is created once and keeps its callbacks, with this as the context, until
  // FreePlayer.
  if (net_ == nullptr) {
    vzNetHandle h = nullptr;
    if (vzNet_Init(&h, devType_, streamEffect_, 0, 0, RenderMode()) == 0 || h == nullptr) return false;
    net_ = h;
    vzNet_SetCallBack(net_, &TIAxPlay::NetVideo, &TIAxPlay::NetAudio, &TIAxPlay::NetAlarm, &TIAxPlay::NetDraw, this);
  }
  const bool ok = vzNet_Connect(net_, Std(userName_).c_str(), Std(password_).c_str(), Std(svrIP_).c_str(),
                                Std(devIP_).c_str(), dataPort_, kConnectTimeOutMs) != 0;
  // A failed connect clears both credentials, so the next attempt goes through AskLogin again.
  if (!ok) {
    userName_.clear();
    password_.clear();
    return false;
  }
  // The single recPath_ serves as the normal, alarm and snapshot folder alike.
  AxNet_SetRecPath(recPath_, recPath_, recPath_);
  int32_t w = 0, h = 0;
  // The picture size is only updated when the device reports it; otherwise the previous values
  // stay.
  if (vzNet_GetResolution(net_, &w, &h, nullptr, nullptr) != 0) {
    pictureWidth_ = w;
    pictureHeight_ = h;
  }
  PlaceGrid();
  return true;
}

void TIAxPlay::StopTalk() {
  if (talk_ == nullptr) return;
  // The talk is unbound from the connection before its handle is freed.
  vzNet_SetTalk(talk_, nullptr);
  vzNet_FreeTalk(talk_);
  talk_ = nullptr;
}

void TIAxPlay::FreePlayer() {
  // Talk first: its capture sends on the player's connection.
  StopTalk();
  if (net_ == nullptr) return;
  // Waits for a callback in flight: no signal of this player follows.
  vzNet_SetCallBack(net_, nullptr, nullptr, nullptr, nullptr, nullptr);
  UnregisterPanes();
  // Host display records are removed while the connection still exists, then dropped.
  netDsp_.ForEach([this](vzDspInfo& d) { vzNet_DelDspInfo(net_, &d); });
  netDsp_.Clear();
  vzNet_DisConn(net_);
  vzNet_Free(net_);
  net_ = nullptr;
}

bool TIAxPlay::AxNet_Disconn() {
  if (net_ == nullptr) return false;
  // Frees the handle entirely, so the next AxNet_Connect creates a new one.
  FreePlayer();
  ClearPanes();
  pictureWidth_ = pictureHeight_ = 0;
  PlaceGrid();
  // The disconnect notice is posted as an event and handled later on this object's thread, not
  // inside this call.
  QCoreApplication::postEvent(this, new vz::TVzMessageEvent(kMsgDisconnected, 0, 0));
  return true;
}

bool TIAxPlay::AxNet_PTZControl(int Cmd, int Chl, int Speed, int SetPoint) {
  return net_ != nullptr && vzNet_PTZControl(net_, Cmd, Chl, Speed, SetPoint, 0) != 0;
}

bool TIAxPlay::AxNet_Play(uint VideoChlMask, uint AudioChlMask) {
  // Both masks are stored before anything else, so SetAudioMute can restore audio later. The pane
  // layout is rebuilt even without a connection; in that case the function then returns false.
  lastVideoMask_ = VideoChlMask;
  lastAudioMask_ = AudioChlMask;
  UnregisterPanes();
  // -1 marks an empty pane. Pane i shows the i-th channel returned by ChannelsOfMask, in order.
  paneChannel_.fill(-1);
  const std::vector<int> channels = ChannelsOfMask(VideoChlMask);
  paneCount_ = PaneCountForChannels(static_cast<int>(channels.size()));
  for (std::size_t i = 0; i < channels.size(); ++i) paneChannel_[i] = channels[i];
  sw->SetSplitNum(paneCount_);
  PlaceGrid();
  if (net_ == nullptr) return false;
  RegisterPanes();
  sw->RefreshItem(0);
  // With the sub stream, display and recording switch to stream type 1. The video mask goes in
  // vzNet_Play's last argument, and the second argument is 0; the main stream passes it second.
  if (subStream_) {
    vzNet_DisplayStreamType(net_, 1);
    vzNet_RecordStreamType(net_, 1);
    return vzNet_Play(net_, 0, AudioChlMask, VideoChlMask) != 0;
  }
  vzNet_DisplayStreamType(net_, 0);
  vzNet_RecordStreamType(net_, 0);
  return vzNet_Play(net_, VideoChlMask, AudioChlMask, 0) != 0;
}

bool TIAxPlay::AxNet_Stop() { return net_ != nullptr && vzNet_Stop(net_) != 0; }

bool TIAxPlay::AxNet_SaveToJpg(int Chl, const QString& aFile) {
  // The snapshot is taken from the renderer's last picture and written
  // here, so the answer is the file's real fate and nothing outlives the
  // player.
  return net_ != nullptr && vzNet_SaveToJpg(net_, Chl, Std(aFile).c_str()) != 0;
}

bool TIAxPlay::AxNet_StartNmlRec(int Chl) { return net_ != nullptr && vzNet_StartNmlRec(net_, Chl) != 0; }
bool TIAxPlay::AxNet_StopNmlRec(int Chl) { return net_ != nullptr && vzNet_StopNmlRec(net_, Chl) != 0; }
bool TIAxPlay::AxNet_IsNmlRec(int Chl) { return net_ != nullptr && vzNet_IsNmlRec(net_, Chl) != 0; }

bool TIAxPlay::AxNet_AudioPlayMask(qulonglong Mask) {
  return net_ != nullptr &&
         vzNet_AudioPlayMask(net_, static_cast<uint32_t>(Mask & 0xFFFFFFFFu), static_cast<uint32_t>(Mask >> 32)) != 0;
}

int TIAxPlay::AxNet_GetDevTime() { return net_ != nullptr ? static_cast<int>(vzNet_GetDevTime(net_)) : 0; }
bool TIAxPlay::AxNet_SetDevTime(qlonglong dt) { return net_ != nullptr && vzNet_SetDevTime(net_, dt) != 0; }

bool TIAxPlay::AxNet_SetRecTimeLen(int NmlTimeLen, int AlmPrevTimeLen, int AlmTimeLen) {
  return net_ != nullptr && vzNet_SetRecTimeLen(net_, NmlTimeLen, AlmPrevTimeLen, AlmTimeLen) != 0;
}

bool TIAxPlay::AxNet_IsConnect() { return net_ != nullptr && vzNet_IsConnect(net_) != 0; }
bool TIAxPlay::AxNet_IsPlay() { return net_ != nullptr && vzNet_IsPlay(net_) != 0; }

bool TIAxPlay::AxNet_SetRecPath(const QString& NmlRecPath, const QString& AlmRecPath, const QString& SnapshotPath) {
  return net_ != nullptr &&
         vzNet_SetRecPath(net_, Std(NmlRecPath).c_str(), Std(AlmRecPath).c_str(), Std(SnapshotPath).c_str()) != 0;
}

bool TIAxPlay::AxNet_SetDecodeStyle(int DecodeStyle) {
  return net_ != nullptr && vzNet_SetDecodeStyle(net_, static_cast<uint8_t>(DecodeStyle)) != 0;
}

bool TIAxPlay::AxNet_SetDevReboot() { return net_ != nullptr && vzNet_SetDevReboot(net_) != 0; }
bool TIAxPlay::AxNet_SetDevDefault() { return net_ != nullptr && vzNet_SetDevDefault(net_) != 0; }

QVariantMap TIAxPlay::AxNet_Get_Colors(int aChl) {
  // All five values stay 0 when there is no connection or the read fails; "Result" tells the
  // caller which case applies.
  uint8_t v[5] = {0, 0, 0, 0, 0};
  const bool ok = net_ != nullptr &&
                  vzNet_Get_Colors(net_, static_cast<uint8_t>(aChl), &v[0], &v[1], &v[2], &v[3], &v[4]) != 0;
  return QVariantMap{{QStringLiteral("Result"), ok},          {QStringLiteral("aBrightness"), v[0]},
                     {QStringLiteral("aContrast"), v[1]},     {QStringLiteral("aHue"), v[2]},
                     {QStringLiteral("aSaturation"), v[3]},   {QStringLiteral("aSharpness"), v[4]}};
}

bool TIAxPlay::AxNet_Set_Colors(int aChl, int aBrightness, int aContrast, int aHue, int aSaturation, int aSharpness) {
  return net_ != nullptr &&
         vzNet_Set_Colors(net_, aChl, static_cast<uint8_t>(ClampColour(aBrightness)),
                          static_cast<uint8_t>(ClampColour(aContrast)), static_cast<uint8_t>(ClampColour(aHue)),
                          static_cast<uint8_t>(ClampColour(aSaturation)),
                          static_cast<uint8_t>(ClampColour(aSharpness))) != 0;
}

bool TIAxPlay::AxNet_Set_ColorDefault(int Chl) { return net_ != nullptr && vzNet_Set_ColorDefault(net_, Chl) != 0; }

bool TIAxPlay::AxNet_SerialTranslate(const QByteArray& Buf, int BufLen) {
  // BufLen must be between 1 and the buffer size; only the first BufLen bytes are sent.
  if (net_ == nullptr || BufLen <= 0 || BufLen > Buf.size()) return false;
  return vzNet_SerialTranslate(net_, Buf.constData(), BufLen) != 0;
}

bool TIAxPlay::AxNet_ShowDeviceConfig(int LangIndex, int Flag) {
  (void)LangIndex;
  // LangIndex is ignored; the dialog uses the SDK's current language.
  return net_ != nullptr && vzNet_ShowDeviceConfig(net_, GetLanguages(), Flag != 0 ? 1 : 0) != 0;
}

bool TIAxPlay::AxNet_ClearAlarm(int Chl) { return net_ != nullptr && vzNet_ClearAlarm(net_, Chl) != 0; }

bool TIAxPlay::AxNet_AddDspInfo(qulonglong PInfo) {
  vzDspInfo rec{};
  if (net_ == nullptr || !TOwnedDsp::ReadHost(PInfo, &rec)) return false;
  bool added = false;
  vzDspInfo* own = netDsp_.Put(rec, &added);
  // Same rule as the file player: a duplicate counts as success, and a rejected new record is
  // erased.
  if (!added || vzNet_AddDspInfo(net_, own) != 0) return true;
  netDsp_.Erase(own);
  return false;
}

bool TIAxPlay::AxNet_DelDspInfo(qulonglong PInfo) {
  vzDspInfo rec{};
  if (net_ == nullptr || !TOwnedDsp::ReadHost(PInfo, &rec)) return false;
  vzDspInfo* own = netDsp_.Find(rec);
  if (own == nullptr) return false;
  vzNet_DelDspInfo(net_, own);
  netDsp_.Erase(own);
  return true;
}

// ---- properties of the live player

void TIAxPlay::SetTalk(bool on) {
  if (!on) {
    StopTalk();
    return;
  }
  // A talk already running stays the only one: no second capture.
  if (talk_ != nullptr || net_ == nullptr) return;
  vzTalkHandle t = nullptr;
  if (vzNet_InitTalk(&t) == 0 || t == nullptr) return;
  // If binding fails, the new talk handle is freed and talk_ stays null.
  if (vzNet_SetTalk(t, net_) == 0) {
    vzNet_FreeTalk(t);
    return;
  }
  talk_ = t;
}

// Fills the cache in the order brightness, contrast, hue, saturation, sharpness. A failed read
// keeps the cached values.
void TIAxPlay::ReadColours(int chl) {
  uint8_t v[5];
  if (net_ == nullptr || vzNet_Get_Colors(net_, static_cast<uint8_t>(chl), &v[0], &v[1], &v[2], &v[3], &v[4]) == 0) return;
  for (std::size_t i = 0; i < colours_.size(); ++i) colours_[i] = v[i];
}

int TIAxPlay::ColourGet(int index) {
  ReadColours(GetSelectChannel());
  return colours_[static_cast<std::size_t>(index)];
}

// Re-reads the device first, so the set call sends the device's current values for the other four
// settings.
void TIAxPlay::ColourSet(int index, int value) {
  const int chl = GetSelectChannel();
  ReadColours(chl);
  const int v = ClampColour(value);
  auto& slot = colours_[static_cast<std::size_t>(index)];
  // The comparison uses the clamped value, so a request that clamps to the cached value sends
  // nothing.
  if (slot == v) return;  // an unchanged value sends nothing
  slot = v;
  // Without a connection only the cache changes.
  if (net_ == nullptr) return;
  vzNet_Set_Colors(net_, chl, static_cast<uint8_t>(colours_[0]), static_cast<uint8_t>(colours_[1]),
                   static_cast<uint8_t>(colours_[2]), static_cast<uint8_t>(colours_[3]),
                   static_cast<uint8_t>(colours_[4]));
}

void TIAxPlay::SetAudioMute(bool on) {
  // The flag is kept even without a connection. Unmuting restores the audio mask from the last
  // AxNet_Play.
  audioMute_ = on;
  if (net_ == nullptr) return;
  if (on) {
    vzNet_AudioPlayMask(net_, 0, 0);
  } else {
    vzNet_AudioPlayMask(net_, lastAudioMask_, 0);
  }
}

}  // namespace vzsdk
