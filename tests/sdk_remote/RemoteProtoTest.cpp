// Remote recording requests and replies, the search listing and download
// names: pure functions over packets and names.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "DevicePackets.h"
#include "class_RecSearchList.h"
#include "vz_remoterec.h"

namespace {

using vz::TCmdPkt;
using vz::TRecSearchList;
using vz::TRemoteRecEntry;

// Makes n entries numbered from `from`. Start times step by 600 seconds from 1704200645, and each
// entry ends 600 seconds after it starts. Sizes are 1000000 plus the index within this call. Names
// carry from+i, so entries from separate calls stay distinct.
std::vector<TRemoteRecEntry> Entries(int n, int from = 0) {
  std::vector<TRemoteRecEntry> out;
  for (int i = 0; i < n; ++i) {
    TRemoteRecEntry e;
    e.FileName = "/mnt/rec/2024010" + std::to_string(i % 10) + "_1304" + std::to_string(from + i) + "_0.av";
    e.StartTime = 1704200645u + static_cast<uint32_t>(600 * (from + i));
    e.EndTime = e.StartTime + 600;
    e.FileSize = 1000000u + static_cast<uint32_t>(i);
    out.push_back(e);
  }
  return out;
}

// Wraps the entries in a search reply that states total as the full count of the listing. The
// build is checked with EXPECT, so a failed build is reported but the packet is still returned.
TCmdPkt Reply(uint32_t total, const std::vector<TRemoteRecEntry>& entries) {
  TCmdPkt p{};
  EXPECT_TRUE(vztest::BuildSearchReply(total, entries, p));
  vz::StampPkt(p, 7);
  return p;
}

// Each request field is read back at a fixed byte offset with the packet getters. A layout change
// then shows up as a wrong offset rather than as a round trip that agrees with itself.
TEST(RemoteRequests, FieldsSitWhereTheDeviceReadsThem) {
  TCmdPkt p{};
  ASSERT_TRUE(vz::BuildRemoteSearch("192.168.1.10", 1704200000u, 1704286399u, p));
  EXPECT_EQ(p.Head.Cmd, 5u);
  EXPECT_EQ(vz::PktGetStr(p, 24, 20), "192.168.1.10");
  EXPECT_EQ(vz::PktGetU8(p, 44), 0);
  EXPECT_EQ(vz::PktGetU8(p, 45), 1);
  EXPECT_EQ(vz::PktGetU32(p, 48), 1704200000u);
  EXPECT_EQ(vz::PktGetU32(p, 52), 1704286399u);
  // A 21-character address is refused, one more than the 20 bytes read back at offset 24.
  EXPECT_FALSE(vz::BuildRemoteSearch(std::string(21, 'h'), 0, 0, p));

  const std::string name = "/mnt/rec/20240102_130405_0.av";
  ASSERT_TRUE(vz::BuildRemoteOpen(name, p));
  EXPECT_EQ(p.Head.Cmd, 6u);
  EXPECT_EQ(vztest::RemoteRequestName(p), name);
  ASSERT_TRUE(vz::BuildRemotePlayStart(name, p));
  EXPECT_EQ(p.Head.Cmd, 3u);
  EXPECT_EQ(vz::PktGetStr(p, 56, 64), name);
  // Names of up to 64 bytes fit; 65 bytes and an empty name are refused.
  EXPECT_TRUE(vz::BuildRemoteOpen(std::string(64, 'n'), p));  // fills the field
  EXPECT_FALSE(vz::BuildRemoteOpen(std::string(65, 'n'), p));
  EXPECT_FALSE(vz::BuildRemoteOpen("", p));

  // All three control values are checked: the state through the test parser, the other two at
  // offsets 28 and 32.
  vz::BuildRemotePlayCtrl(5, 8, 123456, p);
  EXPECT_EQ(p.Head.Cmd, 12u);
  vztest::TRemotePlayCtrl c;
  ASSERT_TRUE(vztest::ParseRemotePlayCtrl(p, c));
  EXPECT_EQ(c.State, 5u);
  EXPECT_EQ(vz::PktGetU32(p, 28), 8u);
  EXPECT_EQ(vz::PktGetU32(p, 32), 123456u);
}

// At most 17 entries fit in one reply. The parser takes exactly the count it is given and reads
// nothing past the packet.
TEST(RemoteSearchReply, EntriesAreReadWithinThePacket) {
  TCmdPkt p = Reply(40, Entries(17));
  vz::TSearchReplyPkt out;
  ASSERT_EQ(vz::ParseSearchReply(p, out), vz::TSearchReplyStatus::Ok);
  EXPECT_EQ(out.Total, 40u);
  ASSERT_EQ(out.Entries.size(), 17u);
  EXPECT_EQ(out.Entries[16].FileName, Entries(17)[16].FileName);
  EXPECT_EQ(out.Entries[16].FileSize, 1000016u);

  // A name filling its 64 bytes has no terminator; the next field is not read into it.
  std::vector<TRemoteRecEntry> full = Entries(1);
  full[0].FileName = std::string(64, 'x');
  p = Reply(1, full);
  ASSERT_EQ(vz::ParseSearchReply(p, out), vz::TSearchReplyStatus::Ok);
  EXPECT_EQ(out.Entries[0].FileName, std::string(64, 'x'));

  // Each case edits a valid three-entry reply: its code, its result and the count at offset 28.
  // Only code 5 with result 1 and a count of at most 17 is accepted.
  struct Case {
    const char* what;
    uint32_t cmd;
    int32_t result;
    uint32_t count;
    vz::TSearchReplyStatus expected;
  };
  const Case cases[] = {
      {"another code", 6, 1, 3, vz::TSearchReplyStatus::WrongCode},
      {"result 0", 5, 0, 3, vz::TSearchReplyStatus::Refused},
      {"result 2", 5, 2, 3, vz::TSearchReplyStatus::Refused},
      {"18 entries cannot fit", 5, 1, 18, vz::TSearchReplyStatus::BadCount},
      {"a count far past the packet", 5, 1, 0xFFFFFFFFu, vz::TSearchReplyStatus::BadCount},
      {"17 fit", 5, 1, 17, vz::TSearchReplyStatus::Ok},
  };
  for (const Case& c : cases) {
    p = Reply(40, Entries(3));
    p.Head.Cmd = c.cmd;
    p.Result = c.result;
    vz::PktPutU32(p, 28, c.count);
    EXPECT_EQ(vz::ParseSearchReply(p, out), c.expected) << c.what;
    // On any failure out.Entries is left empty, even though out still holds the rows from the
    // earlier successful parse.
    if (c.expected != vz::TSearchReplyStatus::Ok) {
      EXPECT_TRUE(out.Entries.empty()) << c.what;
    }
  }
}

// Rows accumulate until their number reaches the stated total of 40 (17 + 17 + 6). Add returns
// More until then, and Done on the packet that reaches the total.
TEST(RemoteSearchList, FortyEntriesInThreePackets) {
  TRecSearchList list;
  EXPECT_EQ(list.Add(Reply(40, Entries(17, 0))), TRecSearchList::TStep::More);
  EXPECT_EQ(list.Add(Reply(40, Entries(17, 17))), TRecSearchList::TStep::More);
  EXPECT_EQ(list.Add(Reply(40, Entries(6, 34))), TRecSearchList::TStep::Done);
  EXPECT_EQ(list.End(), TRecSearchList::TEnd::Complete);
  ASSERT_EQ(list.Rows().size(), 40u);
  EXPECT_EQ(list.Rows()[39].StartTime, 1704200645u + 600u * 39);
  // Nothing more is taken once the listing ended.
  EXPECT_EQ(list.Add(Reply(40, Entries(3))), TRecSearchList::TStep::Done);
  EXPECT_EQ(list.Rows().size(), 40u);
}

// End says why the listing stopped. Refused means the first packet was of another code, was
// refused, or never came before Finish. Empty means a packet added no rows. Foreign means a later
// packet was invalid; the rows already taken are kept. TimedOut means Finish came before the total
// was reached.
TEST(RemoteSearchList, EveryWayAListingEnds) {
  struct Case {
    const char* what;
    std::vector<TCmdPkt> packets;
    bool finish;
    TRecSearchList::TEnd end;
    size_t rows;
  };
  TCmdPkt wrongCode = Reply(40, Entries(17));
  wrongCode.Head.Cmd = 16;
  TCmdPkt refused = Reply(40, Entries(17));
  refused.Result = 0;
  TCmdPkt overfull = Reply(40, Entries(17));
  // Sets the count to 40, more than one packet can hold.
  vz::PktPutU32(overfull, 28, 40);
  const Case cases[] = {
      {"first packet of another code", {wrongCode}, false, TRecSearchList::TEnd::Refused, 0},
      {"first packet refused", {refused}, false, TRecSearchList::TEnd::Refused, 0},
      {"no packet at all", {}, true, TRecSearchList::TEnd::Refused, 0},
      {"nothing found", {Reply(0, {})}, false, TRecSearchList::TEnd::Empty, 0},
      {"a later packet adds nothing", {Reply(40, Entries(17)), Reply(40, {})}, false, TRecSearchList::TEnd::Empty, 17},
      {"a later packet of another code", {Reply(40, Entries(17)), wrongCode}, false,
       TRecSearchList::TEnd::Foreign, 17},
      {"a later packet claims 40 entries", {Reply(40, Entries(17)), overfull}, false,
       TRecSearchList::TEnd::Foreign, 17},
      {"the total is never reached", {Reply(40, Entries(17))}, true, TRecSearchList::TEnd::TimedOut, 17},
  };
  for (const Case& c : cases) {
    TRecSearchList list;
    for (const TCmdPkt& p : c.packets) list.Add(p);
    if (c.finish) list.Finish();
    EXPECT_EQ(list.End(), c.end) << c.what;
    EXPECT_EQ(list.Rows().size(), c.rows) << c.what;
  }
}

// A total of 0xFFFFFFFF is never reached, so only kMaxRows can end the listing. The limit of 1000
// packets keeps the loop finite.
TEST(RemoteSearchList, RowsAreCapped) {
  TRecSearchList list;
  TRecSearchList::TStep step = TRecSearchList::TStep::More;
  int packets = 0;
  while (step == TRecSearchList::TStep::More && packets < 1000) {
    step = list.Add(Reply(0xFFFFFFFFu, Entries(17)));
    ++packets;
  }
  EXPECT_EQ(step, TRecSearchList::TStep::Done);
  EXPECT_EQ(list.End(), TRecSearchList::TEnd::Capped);
  EXPECT_EQ(list.Rows().size(), TRecSearchList::kMaxRows);
}

// Local names never contain '/'. An absolute remote path has each slash turned into '_', while a
// relative one keeps only its last component. Control characters and 0x7F become '_'. Names ending
// in ".", "..", nothing or a slash are refused, and out is left untouched. Backslashes pass
// through unchanged.
TEST(RemoteDownload, LocalNamesStayInsideTheFolder) {
  struct Case {
    const char* remote;
    const char* local;  // nullptr: refused
  };
  const Case cases[] = {
      {"/mnt/rec/20240102_130405_0.av", "_mnt_rec_20240102_130405_0.av"},
      {"rec/20240102_130405_0.av", "20240102_130405_0.av"},
      {"20240102_130405_0.av", "20240102_130405_0.av"},
      {"/../../etc/passwd", "_.._.._etc_passwd"},
      {"../../etc/passwd", "passwd"},
      {"rec/..", nullptr},
      {"..", nullptr},
      {".", nullptr},
      {"", nullptr},
      {"rec/", nullptr},
      {"a\nb\x01" "c.av", "a_b_c.av"},
      {"/", "_"},
      {"x\x7F", "x_"},
      {"C:\\rec\\a.av", "C:\\rec\\a.av"},
  };
  for (const Case& c : cases) {
    std::string out = "untouched";
    const bool ok = vz::RemoteDownloadName(c.remote, out);
    if (c.local == nullptr) {
      EXPECT_FALSE(ok) << c.remote;
      EXPECT_EQ(out, "untouched");
    } else {
      EXPECT_TRUE(ok) << c.remote;
      EXPECT_EQ(out, c.local) << c.remote;
      EXPECT_EQ(out.find('/'), std::string::npos);
    }
  }
  std::string out;
  // Names longer than kDownloadNameMax are refused.
  EXPECT_FALSE(vz::RemoteDownloadName(std::string(vz::kDownloadNameMax + 1, 'a'), out));
}

TEST(RemoteDownload, UrlEncodesThePathAndUsesTheWebPort) {
  EXPECT_EQ(vz::RemoteDownloadUrl("127.0.0.1", 8080, "/mnt/rec/20240102_130405_0.av"),
            "http://127.0.0.1:8080/mnt/rec/20240102_130405_0.av");
  EXPECT_EQ(vz::RemoteDownloadUrl("cam.local", 80, "/a b/c?d#e%f&g"), "http://cam.local:80/a%20b/c%3Fd%23e%25f%26g");
  EXPECT_EQ(vz::RemoteDownloadUrl("h", 81, "x\xE4\n"), "http://h:81/x%E4%0A");
  EXPECT_EQ(vz::RemoteDownloadUrl("h", 0, "/a"), "");
  EXPECT_EQ(vz::RemoteDownloadUrl("h", 65536, "/a"), "");
  EXPECT_EQ(vz::RemoteDownloadUrl("", 80, "/a"), "");
  EXPECT_EQ(vz::RemoteDownloadUrl("h@evil", 80, "/a"), "");
  EXPECT_EQ(vz::RemoteDownloadUrl("h/x", 80, "/a"), "");
}

}  // namespace
