#pragma once
// The rows of one remote search, collected from the device's reply packets.
// The device splits its answer over packets of at most 17 entries and
// announces the total in each; the listing ends when the rows reach that
// total, when a packet adds nothing, when a packet is not a search reply or
// announces more entries than it can hold, or when the row limit is reached
// (a total that is never reached, or a huge one, cannot keep the window
// reading or growing). The first packet must be a search reply with Result
// 1, else nothing is listed. A packet that does not arrive in time is the
// caller's business: it calls Finish.
//
// Pure: no I/O, no clock; one thread.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "vz_remoterec.h"

namespace vz {

class TRecSearchList {
 public:
  static constexpr std::size_t kMaxRows = 5000;

  enum class TStep { More, Done, Failed };
  enum class TEnd {
    Running,
    Complete,  // the rows reached the announced total
    Empty,  // a packet added nothing
    Foreign,  // a later packet was no search reply or held too many entries
    Capped,  // kMaxRows reached
    Refused,  // the first packet was no search reply with Result 1
    TimedOut  // Finish before the end
  };

  // Feeds the next reply packet. More: read another one.
  TStep Add(const TCmdPkt& reply);
  // No further packet came in time.
  void Finish();

  const std::vector<TRemoteRecEntry>& Rows() const { return rows_; }
  uint32_t Total() const { return total_; }
  int Packets() const { return packets_; }
  TEnd End() const { return end_; }

 private:
  TStep Stop(TEnd end);

  std::vector<TRemoteRecEntry> rows_;
  uint32_t total_ = 0;
  int packets_ = 0;
  TEnd end_ = TEnd::Running;
};

}  // namespace vz
