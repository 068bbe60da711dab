/*
 * Runs a small state machine: each Add parses one packet and either asks for more or records why
 * the listing ended, after which Add only repeats that verdict.
 */
#include "class_RecSearchList.h"

namespace vz {

TRecSearchList::TStep TRecSearchList::Stop(TEnd end) {
  end_ = end;
  return end == TEnd::Refused ? TStep::Failed : TStep::Done;
}

TRecSearchList::TStep TRecSearchList::Add(const TCmdPkt& reply) {
  if (end_ != TEnd::Running) return end_ == TEnd::Refused ? TStep::Failed : TStep::Done;
  TSearchReplyPkt pkt;
  const TSearchReplyStatus status = ParseSearchReply(reply, pkt);
  const bool first = packets_ == 0;
  ++packets_;
  // A bad first packet refuses the search; a bad later one just ends it.
  if (status != TSearchReplyStatus::Ok) return Stop(first ? TEnd::Refused : TEnd::Foreign);
  if (first) total_ = pkt.Total;
  if (pkt.Entries.empty()) return Stop(TEnd::Empty);
  for (TRemoteRecEntry& e : pkt.Entries) {
    if (rows_.size() >= kMaxRows) return Stop(TEnd::Capped);
    rows_.push_back(std::move(e));
  }
  // A total of 40 arriving as 17, 17 and 6 rows ends Complete on the third Add.
  if (rows_.size() >= total_) return Stop(TEnd::Complete);
  if (rows_.size() >= kMaxRows) return Stop(TEnd::Capped);
  return TStep::More;
}

void TRecSearchList::Finish() {
  if (end_ == TEnd::Running) end_ = packets_ == 0 ? TEnd::Refused : TEnd::TimedOut;
}

}  // namespace vz
