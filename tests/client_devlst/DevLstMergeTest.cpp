// The list operations, the tree layout and the two merges, without network:
// configured records keep their credentials, placement and running state.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "DevLstTestUtil.h"

using devlsttest::LogTail;
using devlsttest::Rec;

namespace {

// Run-time state of a channel that is playing, talking and alarmed.
void MakeRunning(TDevRecord& r) {
  r.Player = reinterpret_cast<void*>(0x1000);
  r.Talk = reinterpret_cast<void*>(0x2000);
  r.Spare = 7;
  r.VideoMask = 1;
  r.AudioMask = 2;
  r.ExtraMask = 4;
  r.IsLan = 1;
  r.RecStream = 1;
  r.DspStream = 1;
  r.IsMute = 1;
  r.IsAlarm = 1;
  r.AlarmTime = 1700000000;
  r.OfflineSeconds = 12;
  r.IsManualDisconn = 1;
}

void ExpectRunning(const TDevRecord& r) {
  EXPECT_EQ(r.Player, reinterpret_cast<void*>(0x1000));
  EXPECT_EQ(r.Talk, reinterpret_cast<void*>(0x2000));
  EXPECT_EQ(r.Spare, 7);
  EXPECT_EQ(r.VideoMask, 1u);
  EXPECT_EQ(r.AudioMask, 2u);
  EXPECT_EQ(r.ExtraMask, 4u);
  EXPECT_EQ(r.IsLan, 1);
  EXPECT_EQ(r.RecStream, 1);
  EXPECT_EQ(r.DspStream, 1);
  EXPECT_EQ(r.IsMute, 1);
  EXPECT_EQ(r.IsAlarm, 1);
  EXPECT_EQ(r.AlarmTime, 1700000000);
  EXPECT_EQ(r.OfflineSeconds, 12);
  EXPECT_EQ(r.IsManualDisconn, 1);
}

TEST(DevLstList, KeysIdsAndPanes) {
  vztest::TempDir dir;
  TDevLst lst(dir.str());
  EXPECT_EQ(lst.AddOrReplace(Rec("10.0.0.1", 5000, 0, "a", 1, 1)), 0);
  EXPECT_EQ(lst.AddOrReplace(Rec("10.0.0.1", 5000, 1, "b", 1, 2)), 1);
  EXPECT_EQ(lst.AddOrReplace(Rec("10.0.0.1", 5000, 1, "b as type 5", 1, 3, 5)), 2);  // DevType is in the key
  EXPECT_EQ(lst.AddOrReplace(nullptr), -1);
  TDevRecord* b = lst.Get(1);
  MakeRunning(*b);
  const uint32_t id = b->Id;
  EXPECT_NE(id, 0u);
  EXPECT_NE(id, lst.Get(0)->Id);

  // Replacing takes the new persistent fields and keeps id and running state.
  auto again = Rec("10.0.0.1", 5000, 1, "renamed", 1, 2);
  vz::SetField(again->Password, "new");
  EXPECT_EQ(lst.AddOrReplace(std::move(again)), 1);
  EXPECT_EQ(lst.Count(), 3);
  EXPECT_EQ(std::string(vz::FieldText(b->DevName)), "renamed");
  EXPECT_EQ(std::string(vz::FieldText(b->Password)), "new");
  EXPECT_EQ(b->Id, id);
  ExpectRunning(*b);

  EXPECT_EQ(lst.FindById(id), b);
  EXPECT_EQ(lst.Find("10.0.0.1", 5000, 1), b);  // the first match
  EXPECT_EQ(lst.Find("10.0.0.1", 5001, 1), nullptr);
  TDevRecord copy;
  EXPECT_TRUE(lst.CopyById(id, copy));
  EXPECT_EQ(std::string(vz::FieldText(copy.DevName)), "renamed");
  EXPECT_EQ(copy.Id, id);
  // The run-time fields are the GUI thread's: a copy for another thread
  // never reads them.
  EXPECT_EQ(copy.Player, nullptr);
  EXPECT_TRUE(lst.FindCopy("10.0.0.1", 5000, 0, copy));
  EXPECT_FALSE(lst.CopyById(0, copy));
  EXPECT_EQ(lst.Get(3), nullptr);
  EXPECT_EQ(lst.Get(-1), nullptr);

  EXPECT_FALSE(lst.PaneTaken(*lst.Get(0)));
  lst.Get(2)->PlayIndex = 1;  // now on a's pane
  EXPECT_TRUE(lst.PaneTaken(*lst.Get(0)));
  lst.Get(0)->PlayGroup = 0;  // unassigned records hold no pane
  lst.Get(2)->PlayGroup = 0;
  EXPECT_FALSE(lst.PaneTaken(*lst.Get(0)));

  std::unique_ptr<TDevRecord> out = lst.Remove(b);
  EXPECT_EQ(out.get(), b);
  EXPECT_EQ(lst.Remove(b), nullptr);
  EXPECT_EQ(lst.FindById(id), nullptr);
  EXPECT_EQ(lst.Count(), 2);
  lst.FreeAll();
  EXPECT_EQ(lst.Count(), 0);
}

TEST(DevLstList, DefaultNamesAndReportedNames) {
  EXPECT_EQ(vz::ApplyDefaultName("Device Name 1", "10.0.0.1", 5000, 2), "10.0.0.1_5000_2");
  EXPECT_EQ(vz::ApplyDefaultName("Channel01", "10.0.0.1", 5000, 2), "10.0.0.1_5000_2");
  EXPECT_EQ(vz::ApplyDefaultName("IPCAM", "10.0.0.1", 5000, 2), "10.0.0.1_5000_2");
  EXPECT_EQ(vz::ApplyDefaultName("ipcam", "10.0.0.1", 5000, 2), "ipcam");  // the test is case-sensitive
  EXPECT_EQ(vz::ApplyDefaultName("My Channel", "10.0.0.1", 5000, 2), "My Channel");

  const struct {
    std::string bytes;
    std::string shown;
  } texts[] = {{std::string("Gate\0", 5), "Gate"},
               {std::string("门口\0", 7), "门口"},
               {std::string("Caf\xE9\0", 5), "Café"},
               {std::string("摄像机一二三") + "\xE5\x9B", "摄像机一二三"},  // last character cut by the field
               {std::string("\xE5\x9B\0", 3), "\xC3\xA5\xC2\x9B"},          // not filled: Latin-1
               {std::string("a\0junk", 6), "a"}};
  vztest::TempDir dir;
  TDevLst lst(dir.str());
  lst.AddOrReplace(Rec("10.0.0.1", 5000, 0, "x", 1, 1));
  const uint32_t id = lst.Get(0)->Id;
  for (const auto& t : texts) {
    EXPECT_EQ(vz::DeviceText(t.bytes), t.shown);
    ASSERT_TRUE(lst.SetReportedName(id, t.bytes));
    EXPECT_EQ(lst.NameOf(id), t.shown);
  }
  ASSERT_TRUE(lst.SetReportedName(id, "IPCAM"));
  EXPECT_EQ(lst.NameOf(id), "10.0.0.1_5000_0");
  ASSERT_TRUE(lst.RenameToDefault(id));
  EXPECT_EQ(lst.NameOf(id), "10.0.0.1_5000_0");
  TDevLst back(dir.str());
  ASSERT_TRUE(back.LoadDevices());  // the rename saved the record
  EXPECT_EQ(back.Count(), 1);
}

TEST(DevLstList, TreeLayoutFollowsTheGroups) {
  vztest::TempDir dir;
  TDevLst lst(dir.str());
  lst.Groups[2].Used = true;
  lst.AddOrReplace(Rec("10.0.0.1", 1, 0, "in 1", 1, 1));
  lst.AddOrReplace(Rec("10.0.0.2", 1, 0, "unassigned with pane", 0, 5));
  lst.AddOrReplace(Rec("10.0.0.3", 1, 0, "in unused 3", 3, 2));
  lst.AddOrReplace(Rec("10.0.0.4", 1, 0, "in 2 without pane", 2, 0));
  lst.AddOrReplace(Rec("10.0.0.5", 1, 0, "in 2", 2, 7));
  const auto items = lst.TreeLayout();
  ASSERT_EQ(items.size(), 5u);
  const int roots[] = {1, 0, 0, -1, 2};
  const bool moved[] = {false, true, true, false, false};
  for (size_t i = 0; i < items.size(); ++i) {
    EXPECT_EQ(items[i].Root, roots[i]) << i;
    EXPECT_EQ(items[i].Moved, moved[i]) << i;
  }
  EXPECT_EQ(items[0].Name, "in 1");
  EXPECT_EQ(lst.Get(1)->PlayIndex, 0);
  EXPECT_EQ(lst.Get(2)->PlayGroup, 0);  // its group is off: it loses group and pane
  EXPECT_EQ(lst.Get(2)->PlayIndex, 0);
  EXPECT_EQ(lst.Get(3)->PlayGroup, 2);  // not shown, kept
  ASSERT_TRUE(lst.SaveDevices());
  TDevLst back(dir.str());
  ASSERT_TRUE(back.LoadDevices());
  EXPECT_EQ(back.Count(), 3);  // the moved record is no longer in the file
  EXPECT_EQ(back.Find("10.0.0.3", 1, 0), nullptr);
}

// ---- the device dialog's merge ----

struct DialogCase {
  const char* what;
  std::function<void(TDevRecord&)> edit;  // applied to the working copy
  bool changed;                           // must be re-placed or reconnected
};

TEST(DevLstDialogMerge, KeepsRunningStateAndReportsWhatTheCallerMustRedo) {
  const DialogCase cases[] = {
      {"nothing", [](TDevRecord&) {}, false},
      {"name", [](TDevRecord& w) { vz::SetField(w.DevName, "new name"); }, false},
      {"audio", [](TDevRecord& w) { w.IsActiveAudio = 0; }, false},
      {"plan", [](TDevRecord& w) { w.Plan[3] = 5; }, false},
      {"pane", [](TDevRecord& w) { w.PlayIndex = 3; }, true},
      {"group", [](TDevRecord& w) { w.PlayGroup = 2; }, true},
      {"server", [](TDevRecord& w) { vz::SetField(w.SvrIP, "cam.example.lan"); }, true},
      {"user", [](TDevRecord& w) { vz::SetField(w.UserName, "op"); }, true},
      {"password", [](TDevRecord& w) { vz::SetField(w.Password, "other"); }, true},
      {"p2p", [](TDevRecord& w) { w.IsUsedP2P = 1; }, true},
      {"type", [](TDevRecord& w) { w.DevType = 5; }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    vztest::TempDir dir;
    TDevLst reg(dir.str());
    reg.AddOrReplace(Rec("10.0.0.1", 5000, 0, "kept", 1, 1));
    reg.AddOrReplace(Rec("10.0.0.9", 5000, 0, "found by search"));  // unassigned: not in the copy
    reg.AddOrReplace(Rec("10.0.0.2", 5000, 0, "deleted in the dialog", 1, 2));
    TDevRecord* kept = reg.Get(0);
    MakeRunning(*kept);
    const uint32_t keptId = kept->Id;
    const uint32_t goneId = reg.Get(2)->Id;
    ASSERT_TRUE(reg.SaveDevices());

    TDevLst working(dir.str());  // loaded from the files, as the dialog does
    ASSERT_TRUE(working.LoadDevices());
    working.Remove(working.Find("10.0.0.2", 5000, 0));
    c.edit(*working.Find("10.0.0.1", 5000, 0));
    working.AddOrReplace(Rec("10.0.0.3", 6000, 1, "added", 1, 3));

    TDevLst::TDialogMerge m = reg.MergeFrom(working);
    ASSERT_EQ(reg.Count(), 2);
    ASSERT_EQ(reg.Get(0), kept);
    EXPECT_EQ(kept->Id, keptId);
    ExpectRunning(*kept);
    TDevRecord expected = *working.Find("10.0.0.1", 5000, 0);
    EXPECT_EQ(std::string(vz::FieldText(kept->DevName)), vz::FieldText(expected.DevName));
    EXPECT_EQ(std::string(vz::FieldText(kept->Password)), vz::FieldText(expected.Password));
    EXPECT_EQ(kept->PlayIndex, expected.PlayIndex);
    EXPECT_EQ(kept->Plan[3], expected.Plan[3]);
    EXPECT_EQ(m.Changed, c.changed ? std::vector<uint32_t>{keptId} : std::vector<uint32_t>{});
    ASSERT_EQ(m.Added.size(), 1u);
    TDevRecord* added = reg.FindById(m.Added[0]);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(std::string(vz::FieldText(added->DevName)), "added");
    EXPECT_EQ(added->Player, nullptr);
    ASSERT_EQ(m.Removed.size(), 2u);  // last to first
    EXPECT_EQ(m.Removed[0]->Id, goneId);
    EXPECT_EQ(std::string(vz::FieldText(m.Removed[1]->DevName)), "found by search");
  }
}

TEST(DevLstDialogMerge, AnEmptyCopyRemovesEverythingAndSelfMergeDoesNothing) {
  vztest::TempDir dir;
  TDevLst reg(dir.str());
  reg.AddOrReplace(Rec("10.0.0.1", 5000, 0, "a", 1, 1));
  EXPECT_TRUE(reg.MergeFrom(reg).Removed.empty());
  EXPECT_EQ(reg.Count(), 1);
  TDevLst empty(dir.str());
  EXPECT_EQ(reg.MergeFrom(empty).Removed.size(), 1u);
  EXPECT_EQ(reg.Count(), 0);
}

// ---- the LAN search merge, fed directly ----

// A 20-byte reply field, as the callback hands it over.
struct Field {
  char bytes[21] = {};
  explicit Field(const std::string& text) { std::memcpy(bytes, text.data(), std::min<size_t>(20, text.size())); }
};

TEST(DevLstSearchMerge, ConfiguredRecordsAreOnlyRenamedUnknownDevicesAddedPerChannel) {
  vztest::TempDir dir;
  TDevLst lst(dir.str());
  lst.Groups[2].Used = true;
  auto conf = Rec("10.0.0.5", 5000, 1, "old", 2, 3);
  vz::SetField(conf->UserName, "operator");
  vz::SetField(conf->Password, "secret");
  conf->IsUsedP2P = 0;
  lst.AddOrReplace(std::move(conf));
  TDevRecord* c = lst.Get(0);
  MakeRunning(*c);

  auto m = lst.MergeSearchResult(11, 4, 5000, Field("Lobby").bytes, Field("10.0.0.5").bytes);
  EXPECT_TRUE(m.Accepted);
  EXPECT_EQ(m.Renamed, std::vector<uint32_t>{c->Id});
  EXPECT_TRUE(m.Added.empty());
  EXPECT_EQ(lst.Count(), 1);
  EXPECT_EQ(std::string(vz::FieldText(c->DevName)), "Lobby");
  EXPECT_EQ(std::string(vz::FieldText(c->UserName)), "operator");
  EXPECT_EQ(std::string(vz::FieldText(c->Password)), "secret");
  EXPECT_EQ(c->PlayGroup, 2);
  EXPECT_EQ(c->PlayIndex, 3);
  ExpectRunning(*c);
  // A default name becomes the record's own key.
  m = lst.MergeSearchResult(11, 4, 5000, Field("IPCAM-1").bytes, Field("10.0.0.5").bytes);
  EXPECT_EQ(std::string(vz::FieldText(c->DevName)), "10.0.0.5_5000_1");
  EXPECT_EQ(lst.MergeSearchResult(11, 4, 5000, Field("Channel 9").bytes, Field("10.0.0.5").bytes).Renamed.size(), 0u);

  // An unknown device: one unassigned record per channel.
  m = lst.MergeSearchResult(11, 3, 7000, Field("Channel A").bytes, Field("10.0.0.6").bytes);
  ASSERT_EQ(m.Added.size(), 3u);
  for (int ch = 0; ch < 3; ++ch) {
    const TDevRecord* r = lst.FindById(m.Added[static_cast<size_t>(ch)]);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->Chl, ch);
    EXPECT_EQ(r->DevType, 11);
    EXPECT_EQ(std::string(vz::FieldText(r->DevName)), "10.0.0.6_7000_" + std::to_string(ch));
    EXPECT_EQ(std::string(vz::FieldText(r->SvrIP)), "10.0.0.6");
    EXPECT_EQ(std::string(vz::FieldText(r->UserName)), "admin");
    EXPECT_EQ(std::string(vz::FieldText(r->Password)), "qmvtx");
    EXPECT_EQ(r->IsActiveAudio, 1);
    EXPECT_EQ(r->PlayGroup, 0);
  }
  // Found again: the first in tree order is renamed, nothing is added.
  m = lst.MergeSearchResult(11, 3, 7000, Field("Hall").bytes, Field("10.0.0.6").bytes);
  EXPECT_EQ(m.Renamed.size(), 1u);
  EXPECT_EQ(lst.Count(), 4);

  // A channel listed but not in the tree (a used group, no pane) is left alone.
  lst.AddOrReplace(Rec("10.0.0.7", 5000, 1, "hidden", 2, 0));
  TDevRecord* hidden = lst.Find("10.0.0.7", 5000, 1);
  MakeRunning(*hidden);
  m = lst.MergeSearchResult(11, 2, 5000, Field("Gate").bytes, Field("10.0.0.7").bytes);
  EXPECT_EQ(m.Added.size(), 1u);
  EXPECT_EQ(std::string(vz::FieldText(hidden->DevName)), "hidden");
  EXPECT_EQ(std::string(vz::FieldText(hidden->Password)), "pw");
  EXPECT_EQ(hidden->PlayGroup, 2);
  ExpectRunning(*hidden);
}

TEST(DevLstSearchMerge, BadRepliesAreRefusedWithALogLine) {
  const struct {
    const char* what;
    int32_t type, count, port;
    std::string ip;
    bool logged;
  } cases[] = {
      {"other type", 5, 1, 5000, "10.0.0.1", false},   {"port 0", 11, 1, 0, "10.0.0.1", true},
      {"port 65536", 11, 1, 65536, "10.0.0.1", true},  {"no channels", 11, 0, 5000, "10.0.0.1", true},
      {"33 channels", 11, 33, 5000, "10.0.0.1", true}, {"path", 11, 1, 5000, "../../tmp", true},
      {"slash", 11, 1, 5000, "10.0.0.1/x", true},      {"empty", 11, 1, 5000, "", true},
      {"not an address", 11, 1, 5000, "10.0.0.300", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    vztest::TempDir dir;
    TDevLst lst(dir.str());
    LogTail log;
    const auto m = lst.MergeSearchResult(c.type, c.count, c.port, Field("cam").bytes, Field(c.ip).bytes);
    EXPECT_FALSE(m.Accepted);
    EXPECT_EQ(lst.Count(), 0);
    EXPECT_EQ(log.Text().find("refused") != std::string::npos, c.logged);
  }
  vztest::TempDir dir;
  TDevLst lst(dir.str());
  EXPECT_FALSE(lst.MergeSearchResult(11, 1, 5000, nullptr, nullptr).Accepted);
  // 32 channels is the most a device has.
  EXPECT_EQ(lst.MergeSearchResult(11, 32, 5000, Field("cam").bytes, Field("10.0.0.1").bytes).Added.size(), 32u);
  // A name that fills its 20 bytes without a terminator is read within them.
  char name[21];
  std::memset(name, 'N', sizeof name);
  EXPECT_TRUE(lst.MergeSearchResult(11, 1, 5001, name, Field("10.0.0.2").bytes).Accepted);
  EXPECT_EQ(lst.NameOf(lst.Get(32)->Id), std::string(20, 'N'));
}

}  // namespace

namespace {

// The SDK's record events look records up on their own threads while the
// GUI thread adds, merges and removes: every lookup is a copy under the lock
// (the sanitizer build sees a record freed under a reader).
TEST(DevLstThreads, CopiesOnOtherThreadsWhileTheListChanges) {
  vztest::TempDir dir;
  TDevLst lst(dir.str());
  std::atomic<bool> done{false};
  std::thread reader([&] {
    TDevRecord copy;
    while (!done.load()) {
      if (lst.FindCopy("10.0.0.1", 5000, 0, copy)) {
        EXPECT_EQ(vz::FieldText(copy.DevIP), "10.0.0.1");
      }
      lst.CopyById(copy.Id, copy);
    }
  });
  for (int round = 0; round < 300; ++round) {
    lst.AddOrReplace(Rec("10.0.0.1", 5000, 0, "a", 1, 1));
    lst.MergeSearchResult(11, 2, 5000, "cam", "10.0.0.1");
    TDevLst empty(dir.str());
    lst.MergeFrom(empty);  // takes everything out again
  }
  done = true;
  reader.join();
  EXPECT_EQ(lst.Count(), 0);
}

}  // namespace
