/*
 * Checks the console's toolbar logic without any window. RightsOfGroup maps a user group number to
 * a set of rights, and DecideActState turns a TActInput describing the selected pane into a
 * visible/enabled state for each button. SelectionAudioMask gives the audio bit mask for the
 * selection. Each table row is checked on its own and labelled with its group or name.
 */
#include <gtest/gtest.h>

#include "ConsoleActState.h"

using namespace vz;

TEST(Rights, PerUserGroup) {
  // Rights narrow as the group number rises from 0 to 3, and an unknown group such as -1 gets
  // none. The six management rights always move together, so one flag covers them.
  struct {
    int group;
    bool manage, modifyPsd, users;
  } cases[] = {{0, true, true, true}, {1, true, true, false}, {2, false, true, false},
               {3, false, false, false}, {-1, false, false, false}};
  for (const auto& c : cases) {
    const TConsoleRights r = RightsOfGroup(c.group);
    for (bool v : {r.SysLog, r.SysSetup, r.DevSearch, r.GroupManage, r.DevManage, r.DevRecCfg})
      EXPECT_EQ(v, c.manage) << "group " << c.group;
    EXPECT_EQ(r.ModifyPsd, c.modifyPsd) << "group " << c.group;
    EXPECT_EQ(r.UserManage, c.users) << "group " << c.group;
  }
}

TEST(ActState, NoSelectedPaneLeavesTheControls) {
  TActInput in;
  in.HasRecord = in.Connected = true;
  // Apply is false whenever no pane is selected, even with a connected record, so nothing is
  // changed.
  EXPECT_FALSE(DecideActState(in).Apply);
}

TEST(ActState, ButtonsFollowConnectionRightsAndP2P) {
  struct Case {
    const char* name;
    TActInput in;
    TButtonState connect, disconn, delDev, rec, talk, devSetup;
    bool devControl;
  };
  // Every input built here has a selected pane. The p2p, recording and talk flags default to off
  // so rows stay short.
  auto in = [](bool rec, bool conn, int group, bool p2p = false, bool recording = false, bool talk = false) {
    TActInput i;
    i.HasSelectedPane = true;
    i.HasRecord = rec;
    i.Connected = conn;
    i.UserGroup = group;
    i.UsesP2P = p2p;
    i.Recording = recording;
    i.HasTalk = talk;
    return i;
  };
  // The first flag is Visible and the second Enabled, as the checks below read them. The third is
  // set only in "down", the state used for active recording and talking.
  const TButtonState on{true, true, false}, off{true, false, false}, hidden{false, false, false},
      down{true, true, true};
  const Case cases[] = {
      {"empty pane", in(false, false, 0), off, hidden, off, off, off, off, false},
      {"offline record", in(true, false, 0), on, hidden, on, off, off, off, false},
      {"admin connected", in(true, true, 0), hidden, on, on, on, on, on, true},
      {"operator connected", in(true, true, 1), hidden, on, on, on, on, off, true},
      {"guest connected", in(true, true, 2), hidden, on, off, on, off, off, true},
      {"admin over p2p", in(true, true, 0, true), hidden, on, on, on, off, off, true},
      {"recording and talking", in(true, true, 0, false, true, true), hidden, on, on, down, down, on, true},
      // a talk handle left over from an earlier connection does not show as talking
      {"talk while offline", in(true, false, 0, false, true, true), on, hidden, on, off, off, off, false},
  };
  for (const auto& c : cases) {
    const TActDecision d = DecideActState(c.in);
    EXPECT_TRUE(d.Apply) << c.name;
    EXPECT_EQ(d.Connect, c.connect) << c.name;
    EXPECT_EQ(d.Disconn, c.disconn) << c.name;
    EXPECT_EQ(d.DelDev, c.delDev) << c.name;
    EXPECT_EQ(d.Rec, c.rec) << c.name;
    // Snapshot, Alarm, RemotePlay and Mute are not tabulated. They are derived from the row: a
    // snapshot needs both a record and a connection.
    EXPECT_EQ(d.Snapshot.Enabled, c.in.HasRecord && c.in.Connected) << c.name;
    EXPECT_EQ(d.Talk, c.talk) << c.name;
    EXPECT_EQ(d.Alarm.Enabled, c.talk.Enabled) << c.name;
    EXPECT_EQ(d.RemotePlay.Enabled, c.talk.Enabled) << c.name;
    EXPECT_EQ(d.DevSetup, c.devSetup) << c.name;
    EXPECT_EQ(d.DevControlEnabled, c.devControl) << c.name;
    // Mute is enabled exactly when Disconnect is visible, which means connected with a record.
    EXPECT_EQ(d.MuteEnabled, c.disconn.Visible) << c.name;
    EXPECT_FALSE(d.PTZSetGoVisible) << c.name;
  }
}

TEST(ActState, AudioFollowsTheSelection) {
  // With the first flag set and the second clear, channel 2 gives the bit 1 << 2 = 4. Either flag
  // the other way gives 0, and channel 200 is beyond the mask, so it also gives 0.
  EXPECT_EQ(SelectionAudioMask(true, false, 2), 4u);
  EXPECT_EQ(SelectionAudioMask(true, true, 2), 0u);
  EXPECT_EQ(SelectionAudioMask(false, false, 2), 0u);
  EXPECT_EQ(SelectionAudioMask(true, false, 200), 0u);
}
