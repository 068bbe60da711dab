// The device dialog's rules without a window: edit states, save checks,
// placement, drops and the search merge.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "DevManageEdit.h"
#include "MgmtTestUtil.h"
#include "TestEnv.h"

using mgmttest::Add;
using mgmttest::Rec;

namespace {

// Group 1: 4 panes, full; group 2: 4 panes, one device on pane 2; group 3 unused.
struct Registry {
  // Members are initialised in declaration order, so dir has to stay above lst, which takes its
  // folder from dir.str().
  vztest::TempDir dir;
  TDevLst lst{dir.str()};
  // full holds the ids of group 1's four records, indexed by channel; two is the record on pane 2
  // of group 2; loose is the record left outside any group.
  uint32_t full[4] = {};
  uint32_t two = 0, loose = 0;
  Registry() {
    // All three groups get 4 panes, but only groups 1 and 2 are marked used, so group 3 can stand
    // for an unused group in the checks below.
    for (int g = 1; g <= 3; ++g) {
      lst.Groups[g].Used = g <= 2;
      lst.Groups[g].SplitNum = 4;
    }
    // Channel i goes on pane i + 1, so panes 1 to 4 of group 1 are all taken.
    for (uint8_t i = 0; i < 4; ++i) full[i] = Add(lst, Rec("10.0.0.1", 2000, i, 1, i + 1));
    two = Add(lst, Rec("10.0.0.2", 2000, 0, 2, 2));
    // With no group or index, Rec's defaults of 0 and 0 leave this record unassigned.
    loose = Add(lst, Rec("10.0.0.3", 5000, 0));
  }
};

TEST(DevManageEdit, EditStatesEnableTheControlsOfTheTable) {
  // As the cases use them, the first value is the node's level (0 for a group node, 1 for a device
  // node), the second is the group and the third marks a P2P device.
  const vz::TDevNodeInfo none{}, group{0, 2, false}, dev{1, 2, false}, unassigned{1, 0, false}, p2p{1, 2, true};
  struct Case {
    const char* what;
    vz::TDevEditState state;
    vz::TDevNodeInfo node;
    bool canAdd, p2p;
    // The edits column covers Address, Password, ConnType and StreamEffect at once, because the
    // loop checks all four against it.
    bool add, update, del, save, edits, user, port, ping, setup;
  } cases[] = {
      {"nothing selected", vz::desBrowse, none, false, false, false, false, false, false, false, false, false, true, false},
      {"group with room", vz::desBrowse, group, true, false, true, false, false, false, false, false, false, true, false},
      {"device in a group", vz::desBrowse, dev, true, false, true, true, true, false, false, false, false, true, true},
      {"full group", vz::desBrowse, dev, false, false, false, true, true, false, false, false, false, true, true},
      {"unassigned device", vz::desBrowse, unassigned, false, false, false, false, true, false, false, false, false, true, true},
      {"P2P device", vz::desBrowse, p2p, true, true, true, true, true, false, false, false, false, false, false},
      {"adding", vz::desAdd, dev, true, false, false, false, false, true, true, true, true, true, true},
      {"adding P2P", vz::desAdd, dev, true, true, false, false, false, true, true, false, false, false, false},
      {"updating", vz::desUpdate, dev, true, false, false, false, false, true, true, true, true, true, true},
  };
  // For example, in "full group" canAdd is false, so Add is off while Update and Delete stay on
  // for the selected device. In "adding P2P", UserName, DataPort, Ping and DevSetup stay off
  // although the other edits are on.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const vz::TDevEditControls k = vz::DevEditControls(c.state, c.node, c.canAdd, c.p2p);
    EXPECT_EQ(k.Add, c.add);
    EXPECT_EQ(k.Update, c.update);
    EXPECT_EQ(k.Delete, c.del);
    EXPECT_EQ(k.Save, c.save);
    EXPECT_EQ(k.Address, c.edits);
    EXPECT_EQ(k.Password, c.edits);
    EXPECT_EQ(k.ConnType, c.edits);
    EXPECT_EQ(k.StreamEffect, c.edits);
    EXPECT_EQ(k.UserName, c.user);
    EXPECT_EQ(k.DataPort, c.port);
    EXPECT_EQ(k.Ping, c.ping);
    EXPECT_EQ(k.DevSetup, c.setup);
    // Chl and StreamType are expected off in every row, whatever the state or node.
    EXPECT_FALSE(k.Chl);
    EXPECT_FALSE(k.StreamType);
  }
}

TEST(DevManageEdit, AddAndDropFollowTheGroupsRoom) {
  Registry reg;
  EXPECT_FALSE(vz::CanAddTo(reg.lst, 1));  // 4 of 4
  EXPECT_TRUE(vz::CanAddTo(reg.lst, 2));
  EXPECT_FALSE(vz::CanAddTo(reg.lst, 3));  // not used
  EXPECT_FALSE(vz::CanAddTo(reg.lst, 0));  // unassigned

  // In these nodes, inFull is a device of group 1, inTwo a device of group 2 and looseNode an
  // unassigned device.
  const vz::TDevNodeInfo inFull{1, 1, false}, inTwo{1, 2, false}, looseNode{1, 0, false};
  struct Case {
    const char* what;
    vz::TDevNodeInfo dragged, target;
    bool accepted;
  } cases[] = {
      {"into a full group", looseNode, {0, 1, false}, false},
      {"onto a device of a full group", inTwo, inFull, false},
      {"into a group with room", inFull, {0, 2, false}, true},
      {"onto a device of a group with room", looseNode, inTwo, true},
      {"into its own group", inTwo, {0, 2, false}, false},
      {"a group node", {0, 2, false}, {0, 1, false}, false},
      {"into the unassigned group", inFull, {0, 0, false}, true},
      {"into an unused group", inTwo, {0, 3, false}, false},
      {"onto a deeper node", inTwo, {2, 1, false}, false},
  };
  // A device node as target counts as its group: looseNode onto inTwo is a drop into group 2 and
  // is accepted. A dragged group node, or a target at level 2, is refused.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(vz::CanDrop(reg.lst, c.dragged, c.target), c.accepted);
  }

  // A drop takes the lowest free pane, not the node's position: pane 2 is taken.
  EXPECT_TRUE(vz::DropInto(reg.lst, reg.full[3], 2));
  EXPECT_EQ(reg.lst.FindById(reg.full[3])->PlayIndex, 1);
  // Group 2 now has panes 1 and 2 taken, by full[3] and two, so loose gets pane 3.
  EXPECT_TRUE(vz::DropInto(reg.lst, reg.loose, 2));
  EXPECT_EQ(reg.lst.FindById(reg.loose)->PlayIndex, 3);
  // Moving full[3] out of group 1 left its pane 4 empty.
  EXPECT_EQ(vz::FreePane(reg.lst, 1), 4);  // freed by the first drop
  // A drop into group 0 clears the pane as well: an unassigned record has pane 0.
  EXPECT_TRUE(vz::DropInto(reg.lst, reg.full[0], 0));
  EXPECT_EQ(reg.lst.FindById(reg.full[0])->PlayGroup, 0);
  EXPECT_EQ(reg.lst.FindById(reg.full[0])->PlayIndex, 0);
  // Panes 1 to 3 of group 2 are taken, so full[0] lands on pane 4.
  EXPECT_TRUE(vz::DropInto(reg.lst, reg.full[0], 2));
  // Group 2 now holds full[3], two, loose and full[0], so it has no room and full[1] stays where
  // it is.
  EXPECT_FALSE(vz::DropInto(reg.lst, reg.full[1], 2));  // now 4 of 4
}

TEST(DevManageEdit, SaveChecksRequiredFieldsValuesAndDuplicates) {
  Registry reg;
  // The lambda builds an input that passes every check. For a P2P input the user name stays empty,
  // which the "empty user, P2P" row accepts.
  auto input = [](const std::string& addr, const std::string& port, bool p2p = false) {
    vz::TDevSaveInput in;
    in.Address = addr;
    in.UserName = p2p ? "" : "admin";
    in.Password = "pw";
    in.DataPort = port;
    in.Chl = "0";
    in.P2P = p2p;
    return in;
  };
  using C = vz::TDevSaveCheck;
  struct Case {
    const char* what;
    vz::TDevEditState state;
    vz::TDevSaveInput in;
    // edited is the id of the record being updated; it is 0 in the add rows.
    uint32_t edited;
    C expected;
  } cases[] = {
      {"empty address", vz::desAdd, input("", "2000"), 0, C::EmptyAddress},
      {"empty user, normal", vz::desAdd, [&] { auto i = input("10.0.0.9", "2000"); i.UserName.clear(); return i; }(), 0,
       C::EmptyUserName},
      {"empty user, P2P", vz::desAdd, input("UIDABCDEF", "2000", true), 0, C::Ok},
      {"empty password", vz::desAdd, [&] { auto i = input("10.0.0.9", "2000"); i.Password.clear(); return i; }(), 0,
       C::EmptyPassword},
      {"empty port", vz::desAdd, input("10.0.0.9", ""), 0, C::EmptyDataPort},
      {"port above 65535", vz::desAdd, input("10.0.0.9", "70000"), 0, C::BadDataPort},
      {"port 0", vz::desAdd, input("10.0.0.9", "0"), 0, C::BadDataPort},
      {"path in the address", vz::desAdd, input("../etc", "2000"), 0, C::BadAddress},
      {"address longer than its field", vz::desAdd, input(std::string(40, 'a') + ".com", "2000"), 0, C::BadAddress},
      {"new device", vz::desAdd, input("10.0.0.9", "2000"), 0, C::Ok},
      {"address and port of an existing one, channel 0", vz::desAdd, input("10.0.0.1", "2000"), 0, C::Duplicate},
      {"same address, other port", vz::desAdd, input("10.0.0.1", "2001"), 0, C::Ok},
      {"update keeping its address", vz::desUpdate, input("10.0.0.2", "2000"), reg.two, C::Ok},
      {"update onto another's key", vz::desUpdate, input("10.0.0.3", "5000"), reg.two, C::Duplicate},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(vz::CheckSave(reg.lst, c.state, c.in, c.edited), c.expected);
  }
  // Updating without changing the address, with the port moved onto another
  // record's key, is a duplicate too: the two would share one section.
  Add(reg.lst, Rec("10.0.0.5", 2000, 0, 2, 3));
  const uint32_t y = Add(reg.lst, Rec("10.0.0.5", 2001, 0, 2, 4));
  EXPECT_EQ(vz::CheckSave(reg.lst, vz::desUpdate, input("10.0.0.5", "2000"), y), C::Duplicate);
  EXPECT_EQ(vz::CheckSave(reg.lst, vz::desUpdate, input("10.0.0.5", "2001"), y), C::Ok);
  // The channel of an updated record is its own, whatever the edit says.
  EXPECT_EQ(vz::CheckSave(reg.lst, vz::desUpdate, input("10.0.0.2", "2000"), reg.full[1]), C::Ok);
}

TEST(DevManageEdit, ASavedDeviceIsNamedDeviceNameAndShownByItsKey) {
  vz::TDevSaveInput in;
  in.Address = "192.168.1.20";
  in.UserName = "admin";
  in.Password = "pw";
  in.DataPort = "x";  // not a number: 2000
  in.Chl = "";
  in.StreamEffect = 2;
  in.Audio = false;
  TDevRecord r;
  r.Chl = 3;
  vz::FillRecord(r, in, false);
  EXPECT_EQ(vz::FieldText(r.DevName), "Device Name");
  // The input names no type, and FillRecord still gives the record type 11.
  EXPECT_EQ(r.DevType, 11);
  EXPECT_EQ(vz::FieldText(r.SvrIP), "192.168.1.20");
  EXPECT_EQ(r.DataPort, 2000);
  EXPECT_EQ(r.Chl, 3);  // an edited record keeps its channel
  EXPECT_EQ(r.StreamEffect, 2);
  EXPECT_EQ(r.IsActiveAudio, 0);
  // The node text is address, port and channel joined by underscores, using the port 2000 that the
  // bad port text fell back to.
  EXPECT_EQ(vz::DevNodeText(r), "192.168.1.20_2000_3");
}

TEST(DevManageEdit, SearchRepliesRenameKnownDevicesAndAddUnknownChannels) {
  Registry reg;
  // The order vector lists the records as the tree shows them. The merge uses it to choose which
  // of several matching records to rename.
  const std::vector<uint32_t> order = {reg.full[0], reg.full[1], reg.full[2], reg.full[3], reg.two, reg.loose};
  vz::TDlgSearchMerge m = vz::MergeDialogSearch(reg.lst, order, 11, 4, 2000, "Lobby", "10.0.0.1");
  EXPECT_EQ(m.Renamed, reg.full[0]);  // the first in tree order only
  EXPECT_EQ(vz::FieldText(reg.lst.FindById(reg.full[0])->DevName), "Lobby");
  EXPECT_EQ(vz::FieldText(reg.lst.FindById(reg.full[1])->DevName), "10.0.0.1_2000_1");

  const int before = reg.lst.Count();
  // An unknown address adds one unassigned record for each reported channel, 0 to 3. Each takes
  // the reported type and a name built from its key instead of the reported name.
  m = vz::MergeDialogSearch(reg.lst, order, 3, 4, 7000, "Channel 01", "10.0.0.8");  // any type
  ASSERT_EQ(m.Added.size(), 4u);
  EXPECT_EQ(reg.lst.Count(), before + 4);
  for (uint8_t c = 0; c < 4; ++c) {
    const TDevRecord* r = reg.lst.Find("10.0.0.8", 7000, c);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(vz::FieldText(r->DevName), "10.0.0.8_7000_" + std::to_string(c));
    EXPECT_EQ(r->DevType, 3);
    EXPECT_EQ(vz::FieldText(r->Password), "qmvtx");
    EXPECT_EQ(r->PlayGroup, 0);
  }
  // With a single channel, the added record keeps the name the device reported.
  m = vz::MergeDialogSearch(reg.lst, order, 11, 1, 7001, "IPCAM-7", "10.0.0.8");
  ASSERT_EQ(m.Added.size(), 1u);
  EXPECT_EQ(vz::FieldText(reg.lst.FindById(m.Added[0])->DevName), "IPCAM-7");  // stays as reported

  // The refused replies are 0 or 33 channels, port 0 or 70000, a path as the address and type 256.
  // Each comes back with Accepted false.
  const struct {
    int32_t type, count, port;
    const char* ip;
  } refused[] = {{11, 0, 2000, "10.0.0.9"}, {11, 33, 2000, "10.0.0.9"}, {11, 1, 0, "10.0.0.9"},
                 {11, 1, 70000, "10.0.0.9"}, {11, 1, 2000, "../x"}, {256, 1, 2000, "10.0.0.9"}};
  for (const auto& r : refused) EXPECT_FALSE(vz::MergeDialogSearch(reg.lst, order, r.type, r.count, r.port, "x", r.ip).Accepted);
  // Name and address are 20 bytes of '7' with no terminating zero, and a reply like that is not
  // accepted.
  char unterminated[20];
  std::memset(unterminated, '7', sizeof unterminated);
  EXPECT_FALSE(vz::MergeDialogSearch(reg.lst, order, 11, 1, 2000, unterminated, unterminated).Accepted);
}

TEST(DevManageEdit, MergePlanUnplacesChangedAndRemovedRecords) {
  Registry reg;
  vztest::TempDir dir;
  // The working list has its own folder. It gets the registry's groups and a persistent copy of
  // every record, so the two lists can differ record by record.
  TDevLst working(dir.str());
  std::copy(std::begin(reg.lst.Groups), std::end(reg.lst.Groups), std::begin(working.Groups));
  for (int i = 0; i < reg.lst.Count(); ++i) {
    auto copy = TDevLst::NewRecord();
    vz::CopyPersistent(*copy, *reg.lst.Get(i));
    working.AddOrReplace(std::move(copy));
  }
  working.Remove(working.Find("10.0.0.1", 2000, 3));               // deleted
  working.Find("10.0.0.1", 2000, 2)->PlayIndex = 0;                // moved
  vz::SetField(working.Find("10.0.0.2", 2000, 0)->Password, "new");  // changed credentials
  vz::SetField(working.Find("10.0.0.1", 2000, 0)->DevName, "renamed only");
  // A rename alone unplaces nothing: full[0] is missing from the result. The moved record, the
  // deleted record and the record with the new password are all listed.
  const std::vector<uint32_t> unplace = vz::RecordsToUnplace(reg.lst, working);
  EXPECT_EQ(unplace, (std::vector<uint32_t>{reg.full[2], reg.full[3], reg.two}));
}

}  // namespace
