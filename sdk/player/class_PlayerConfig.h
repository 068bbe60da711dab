#pragma once
// TPlayerConfig: the configuration side of one live player (TAxPlay). It
// owns the command connection, opened, logged in and closed around every
// single operation, and the player's copy of the device configuration; it
// carries out the record get/set operations and the device commands (time,
// reboot, factory default, PTZ, colours, alarm clear, serial pass-through,
// firmware upload, raw command packets).
//
// A read over the command connection, or a set that succeeded, copies the
// one record it moved into the player's copy (the rest of the short
// connection's copy never saw the device) and tells the host. Reads from
// the copy (fromCache) answer only while the player is connected, except
// the video record, which answers also while disconnected. Every exchange
// answers false while the player is not connected.
//
// Threads and locks:
// - API threads call every operation. The command lock (cmd_lock_) is held
//   across a whole exchange, so the command connection carries one at a
//   time. The copy has its own lock (cfg_lock_), taken inside cmd_lock_
//   only after the command connection was closed, and never across a
//   network wait; Cfg() and SubStream() take only cfg_lock_.
// - The host is called with neither lock held.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "class_IPlay.h"
#include "vz_protocol.h"
#include "vz_records.h"

class TAxConn;

namespace vz {

// What the configuration side needs of its player.
class IPlayerConfigHost {
 public:
  virtual ~IPlayerConfigHost() = default;
  // The player is logged in (IsConnect): exchanges may begin.
  virtual bool ConfigLinked() const = 0;
  // Runs send on the stream connection under the player's link lock, after
  // the unit being read (cutting it would cost the stream); false without a
  // stream connection or when send throws.
  virtual bool SendOnStream(const std::function<bool(TAxConn& stream)>& send) = 0;
  // An exchange replaced a record of the copy (the stream source follows
  // the device information's sub-stream flag).
  virtual void ConfigChanged() = 0;
};

class TPlayerConfig {
 public:
  explicit TPlayerConfig(IPlayerConfigHost& host);
  ~TPlayerConfig();
  TPlayerConfig(const TPlayerConfig&) = delete;
  TPlayerConfig& operator=(const TPlayerConfig&) = delete;

  // The command connection's life, under the player's construction lock.
  // Without one (it could not be created) every exchange answers false.
  void CreateConn();
  void FreeConn();
  // Sets a connection up for a device: address, port, login, time-out and
  // socket style (the stream connection reads on its own; the command
  // connection answers each request).
  static void SetUpConn(TAxConn& conn, const TConnectArgs& args, bool stream);
  // Connect: the command connection takes the arguments of this connect.
  void PrepareConn(const TConnectArgs& args);

  // ---- the copy ----
  TDevCfg Cfg() const;
  void SetCfg(const TDevCfg& cfg);
  // The device sends a sub-stream beside its main stream.
  bool SubStream() const;

  // ---- records (IPlay's operations of the same names) ----
  bool GetNetCfg(TNetCfg* buf, bool fromCache);
  bool SetNetCfg(TNetCfg* buf);
  bool GetWiFiCfg(TWiFiCfg* buf, bool fromCache);
  bool SetWiFiCfg(TWiFiCfg* buf);
  bool GetDevInfo(TDevInfo* buf, bool fromCache);
  bool SetDevInfo(TDevInfo* buf);
  bool GetUserCfg(TUserCfg* buf, bool fromCache);
  bool SetUserCfg(TUserCfg* buf);
  bool GetAudioCfg(TAudioCfg* buf, int32_t chl, bool fromCache);
  bool SetAudioCfg(TAudioCfg* buf, int32_t chl);
  bool GetVideoCfg(TVideoCfg* buf, int32_t chl, bool fromCache);
  bool SetVideoCfg(TVideoCfg* buf, int32_t chl);
  bool GetMDCfg(TMDCfg* buf, bool fromCache);
  bool SetMDCfg(TMDCfg* buf);
  bool GetHideAreaCfg(THideAreaCfg* buf, bool fromCache);
  bool SetHideAreaCfg(THideAreaCfg* buf);
  bool GetRs485Cfg(TRs485Cfg* buf, bool fromCache);
  bool SetRs485Cfg(TRs485Cfg* buf);
  bool GetAlmCfg(TAlmCfg* buf, bool fromCache);
  bool SetAlmCfg(TAlmCfg* buf);
  bool GetDiDoCfg(TDiDoCfg* buf, bool fromCache);
  bool SetDiDoCfg(TDiDoCfg* buf);
  bool GetFTPCfg(TFTPCfg* buf, bool fromCache);
  bool SetFTPCfg(TFTPCfg* buf);
  bool GetEmailCfg(TEmailCfg* buf, bool fromCache);
  bool SetEmailCfg(TEmailCfg* buf);
  bool GetDiskCfg(TDiskCfg* buf, bool fromCache);
  bool SetDiskCfg(TDiskCfg* buf);
  bool GetRecCfg(TRecCfg* buf, bool fromCache);
  bool SetRecCfg(TRecCfg* buf, int32_t chl);

  // ---- device commands ----
  bool UploadImage(const std::string& file, uint32_t imageType, const TUploadProgress& progress);
  bool ClearAlarm(int32_t chl);
  // Goes out on the stream connection, with no reply.
  bool SetDevTime(double dateTime);
  double GetDevTime();  // 0 on failure
  bool Reboot();
  bool SetDefault();
  // The PTZ address and protocol come from the copy's RS-485 entry of chl.
  bool PTZControl(int32_t cmd, int32_t chl, int32_t speed, int32_t point, int32_t extra);
  // From the copy: one video record serves every channel.
  bool GetColors(int32_t chl, uint8_t* brightness, uint8_t* contrast, uint8_t* hue, uint8_t* saturation,
                 uint8_t* sharpness);
  bool SetColors(int32_t chl, uint8_t brightness, uint8_t contrast, uint8_t hue, uint8_t saturation, uint8_t sharpness);
  bool SerialSend(const void* data, int32_t length);
  // A command packet goes over the command connection; anything else is
  // sent as it is on the stream connection.
  bool SendRaw(const void* packet, int32_t length);
  bool RequestRaw(const void* packet, int32_t length, uint32_t timeoutMs, int32_t replyLength, void* reply);

 private:
  // Runs op on a freshly logged-in command connection, then copies the
  // record it moved into the copy; false when not connected.
  bool WithCmdConn(const std::function<bool(TAxConn&)>& op, std::optional<TRecordKind> copy);
  // A record's get and set: from the copy or over the command connection.
  template <typename T, typename Op>
  bool Get(TRecordKind kind, T* buf, bool fromCache, Op&& op);

  IPlayerConfigHost& host_;

  std::mutex cmd_lock_;
  std::unique_ptr<TAxConn> cmd_;  // guarded by cmd_lock_

  mutable std::mutex cfg_lock_;
  TDevCfg cfg_{};  // guarded by cfg_lock_
};

}  // namespace vz
