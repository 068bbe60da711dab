#include "DevicePackets.h"

#include <cstring>

namespace vztest {

namespace pkt = vz::pkt;

void FillLoginExtracts(vz::TLoginReply& reply, const vz::TVideoCfg* video, const vz::TAudioCfg* audio,
                       int channels) {
  if (channels < 0) channels = 0;
  if (channels > pkt::kLoginExtractChannels) channels = pkt::kLoginExtractChannels;
  for (int i = 0; i < channels; ++i) {
    if (video != nullptr)
      std::memcpy(reply.VideoExtract[i], reinterpret_cast<const uint8_t*>(&video[i]) + pkt::kVideoExtractFrom,
                  pkt::kVideoExtractSize);
    if (audio != nullptr)
      std::memcpy(reply.AudioExtract[i], reinterpret_cast<const uint8_t*>(&audio[i]) + pkt::kAudioExtractFrom,
                  pkt::kAudioExtractSize);
  }
}

void BuildLoginReply(const vz::TLoginReply& reply, vz::TCmdPkt& out) {
  out = vz::NewPkt(vz::kCmdLogin);
  out.Head.LoginId = reply.LoginId;
  out.Result = 1;
  vz::PktPutI32(out, pkt::kLoginReplyLevel, reply.UserLevel);
  vz::PktPutBytes(out, pkt::kLoginReplyDevInfo, &reply.DevInfo, sizeof reply.DevInfo);
  for (int i = 0; i < pkt::kLoginExtractChannels; ++i) {
    vz::PktPutBytes(out, pkt::kLoginReplyVideo + pkt::kVideoExtractSize * i, reply.VideoExtract[i],
                    pkt::kVideoExtractSize);
    vz::PktPutBytes(out, pkt::kLoginReplyAudio + pkt::kAudioExtractSize * i, reply.AudioExtract[i],
                    pkt::kAudioExtractSize);
  }
}

void BuildLoginRefusal(vz::TCmdPkt& out) { out = vz::NewPkt(vz::kCmdLogin); }

void BuildAlarmEvent(const vz::TAlarmEvent& ev, vz::TCmdPkt& out) {
  out = vz::NewPkt(ev.Cmd);
  vz::PktPutI32(out, pkt::kAlarmType, ev.Type);
  vz::PktPutU32(out, pkt::kAlarmTime, ev.Time);
  vz::PktPutI32(out, pkt::kAlarmChannel, ev.Channel);
  vz::PktPutI32(out, pkt::kAlarmFlag, ev.Flag);
}

}  // namespace vztest
