#pragma once
// TConnectWorker: the body of one connection or reconnection worker. It
// runs on its own short-lived thread, works on a copy of what it needs
// (TConnectJob), calls only the SDK and posts its results by record Id to
// the engine's mailbox. It never touches the registry, a record or a pane,
// and never creates or frees a player: the GUI thread does all of that when
// the results arrive.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "ConsoleMessage.h"
#include "vzSDK.h"

namespace vz {

struct TConnectJob {
  enum class TKind {
    Connect,       // the connect sequence
    OfflineRetry,  // vzNet_DisConn, then the connect sequence
    Disconnect,    // first half of a reconnection: vzNet_DisConn only
  };
  uint64_t Serial = 0;
  uint32_t Id = 0;
  TKind Kind = TKind::Connect;
  vzNetHandle Player = nullptr;  // stays owned by the GUI thread, which frees it only after WorkerDone

  // settings
  bool ImgEqualScaling = false;
  int32_t RecTimeLenNml = 0, RecTimeLenAlm = 0;
  std::string SnapshotPath;
  vzRecStartCallback RecStart = nullptr;
  vzRecStopCallback RecStop = nullptr;
  vzRecPathExCallback RecPath = nullptr;
  vzNetAlarmCallback Alarm = nullptr;  // UserData: the record's Id
  int32_t Timeout_ms = 3000;
  std::function<std::string(const std::string&)> Resolve;  // first IPv4 address of a host, "" none

  // the record (copied on the GUI thread)
  std::string UserName, Password, SvrIP, DevIP;
  int32_t DataPort = 0;
  uint8_t Chl = 0;
  bool UsedP2P = false;
  bool ActiveAudio = false;
  int32_t RecStreamType = 0;
  int32_t StreamRule = 1;          // computed by the GUI thread from the pane grid
  bool OnCurrentScreen = false;
  vzDspInfo* Dsp = nullptr;        // the pane's stable display target, owned by the engine

  // Set by the GUI thread when the record was removed or deleted meanwhile:
  // the worker skips its remaining steps and its results are dropped.
  std::atomic<bool> Cancelled{false};
};

class TConnectWorker {
 public:
  // Runs the job; always ends with a WorkerDone message (unless the mailbox
  // has no receiver any more).
  static void Run(const std::shared_ptr<TConnectJob>& job, const std::shared_ptr<TConsoleMailbox>& mailbox);

 private:
  static void Connect(TConnectJob& job, TConsoleMailbox& mailbox, TConnectResult& result);
};

// UserData of the player callbacks: the record's Id, never its address.
inline void* IdAsUserData(uint32_t id) { return reinterpret_cast<void*>(static_cast<uintptr_t>(id)); }
inline uint32_t IdOfUserData(void* data) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(data)); }

}  // namespace vz
