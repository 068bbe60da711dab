#pragma once
// Hearing datagrams sent to a multicast group on one interface.
//
// A socket bound to an interface's unicast address never receives datagrams
// addressed to a group, even after joining it, so a component that listens
// on a unicast address and also wants the answers peers send to its group
// opens a second socket for them:
// - bound to Group:Port with SO_REUSEADDR, so other listeners of the same
//   group and port (another process, a wildcard socket) keep working;
// - a member of Group on the interface that holds LocalIP only;
// - IP_MULTICAST_ALL off, so it hears only the memberships it made itself
//   (its group, on that interface), not every group another socket of this
//   host joined.
// It only receives; whatever it must send goes out from the unicast socket.
// TMyUDP opens one when HearGroup is set (the LAN search does); a finder
// listening for another group and port gets the same rule that way.
#include <netinet/in.h>

namespace vz {

// A non-blocking, close-on-exec socket as described above, or -1 with the
// errno value of the failed step in *error (EINVAL for a group that is no
// multicast address or a port outside 0 ... 65535).
int OpenGroupReceiver(const in_addr& group, const in_addr& localIP, int port, int* error);

}  // namespace vz
