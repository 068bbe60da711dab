#pragma once
// The device's side of the login reply and the alarm events, for tests that
// feed the client's parsers packets a device would send. The shipped library
// only ever reads these packets, so their builders live here.
#include "vz_protocol.h"

namespace vztest {

// Copies each channel's picture and sound extracts (at most four channels)
// from the channels' video and audio records into the reply.
void FillLoginExtracts(vz::TLoginReply& reply, const vz::TVideoCfg* video, const vz::TAudioCfg* audio,
                       int channels);
// Result 1 with the reply's login id.
void BuildLoginReply(const vz::TLoginReply& reply, vz::TCmdPkt& out);
// Result 0 and login id 0.
void BuildLoginRefusal(vz::TCmdPkt& out);
// Code 14 or 15 with the event's type, time, channel and flag.
void BuildAlarmEvent(const vz::TAlarmEvent& ev, vz::TCmdPkt& out);

}  // namespace vztest
