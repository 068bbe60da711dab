#pragma once
// Cameras given on the command line become device records of group 1,
// panes 1..N in order (a record of the same address, port and channel 0 is
// replaced), group 1 is used with the smallest layout that shows them all, and both
// files are saved: the console then shows them like any other device.
#include <vector>

#include "LiveGrid.h"

class TDevLst;

// False when a file could not be written; cameras beyond 64 are left out.
bool PlaceCameraRecords(TDevLst& lst, const std::vector<TLiveCamera>& cameras);
// The smallest layout of the pane grid that holds n panes (64 at most).
int SplitNumFor(int n);
