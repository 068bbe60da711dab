/*
 * Runs one connection job on a worker thread. Run dispatches on the job kind, and Connect
 * configures the player handle through the SDK, picks the stream masks and connects. Outcomes are
 * posted to the mailbox under the job's record Id. The job's Cancelled flag, set from another
 * thread, is read between SDK steps so that a cancelled job stops early. A TConnectResult collects
 * the chosen masks, the LAN flag and the device name; copies of it go out with ConnectFailed or
 * Connected, and Run ends by posting it with WorkerDone.
 */
#include "class_ConnectWorker.h"

#include <cstring>

#include "ConsoleStream.h"

namespace vz {

void TConnectWorker::Run(const std::shared_ptr<TConnectJob>& job, const std::shared_ptr<TConsoleMailbox>& mailbox) {
  auto result = std::make_shared<TConnectResult>();
  result->Job = job->Serial;
  try {
    switch (job->Kind) {
      case TConnectJob::TKind::Disconnect:
        vzNet_DisConn(job->Player);
        result->Disconnected = true;
        break;
      case TConnectJob::TKind::OfflineRetry:
        vzNet_DisConn(job->Player);
        // OfflineRetry drops any old connection first, so Connect starts from a disconnected
        // player.
        Connect(*job, *mailbox, *result);
        break;
      case TConnectJob::TKind::Connect:
        Connect(*job, *mailbox, *result);
        break;
    }
  } catch (...) {
    // The attempt ends without a message of its own; WorkerDone still tells the GUI thread.
  }
  mailbox->Post(TConsoleMsg::WorkerDone, job->Id, 0, std::move(result));
}

void TConnectWorker::Connect(TConnectJob& job, TConsoleMailbox& mailbox, TConnectResult& result) {
  vzNetHandle h = job.Player;
  // With no player or an early cancellation nothing is set up, and Run still posts WorkerDone
  // afterwards.
  if (h == nullptr || job.Cancelled) return;
  vzNet_ShowOSDState(h, 0);
  vzNet_ImgEqualScaling(h, job.ImgEqualScaling ? 1 : 0);
  vzNet_SetRecTimeLen(h, job.RecTimeLenNml, 0, job.RecTimeLenAlm);
  vzNet_SetRecPath(h, nullptr, nullptr, job.SnapshotPath.c_str());
  vzNet_SetRecordEventEx(h, job.RecStart, job.RecStop, job.RecPath);
  vzNet_SetCallBack(h, nullptr, nullptr, job.Alarm, nullptr, IdAsUserData(job.Id));

  const std::string resolved = job.Resolve ? job.Resolve(job.SvrIP) : std::string();
  // An empty resolved address, from no Resolve function or no IPv4 address found, still goes to
  // LanFlag.
  const bool isLan = LanFlag(resolved, job.UsedP2P);
  const TStartMasks m = StartMasks(isLan, job.Chl, job.ActiveAudio, job.StreamRule, job.RecStreamType);
  result.IsLan = isLan;
  result.VideoMask = m.VideoMask;
  result.AudioMask = m.AudioMask;
  result.ExtraMask = m.ExtraMask;
  result.DspStream = m.DspStream;
  result.RecStream = m.RecStream;

  vzNet_SetDecodeStyle(h, job.OnCurrentScreen ? Decode_All : Decode_None);
  vzNet_RecordStreamType(h, m.RecStream);
  vzNet_DisplayStreamType(h, m.DspStream);
  if (job.Cancelled) return;
  // Sets Decode_All again; the GUI thread puts an off-screen record back to
  // Decode_None when this worker has ended.
  vzNet_AddDspInfo(h, job.Dsp);
  vzNet_SetAutoReConn(h, 1);
  if (job.Cancelled) return;
  if (!vzNet_Connect(h, job.UserName.c_str(), job.Password.c_str(), job.SvrIP.c_str(), job.DevIP.c_str(),
                     job.DataPort, job.Timeout_ms)) {
    // The failure message carries the masks chosen so far, with Connected still false.
    if (!job.Cancelled) mailbox.Post(TConsoleMsg::ConnectFailed, job.Id, 0, std::make_shared<TConnectResult>(result));
    return;
  }
  if (job.Cancelled) return;
  // The buffer is zero-filled so a shorter name ends in zeros; the copy leaves DevName's last byte
  // untouched.
  char name[sizeof result.DevName] = {};
  vzNet_GetDevChlName(h, job.Chl, name);
  static_assert(sizeof name >= 41, "vzNet_GetDevChlName writes up to 41 bytes");
  std::memcpy(result.DevName, name, sizeof name - 1);
  result.Connected = true;
  vzNet_Play(h, m.VideoMask, m.AudioMask, m.ExtraMask);
  // Posted after vzNet_Play: a re-evaluation the GUI thread makes on it is
  // then never overtaken by the worker's own start.
  mailbox.Post(TConsoleMsg::Connected, job.Id, 0, std::make_shared<TConnectResult>(result));
}

}  // namespace vz
