/*
 * Checks the drag-and-drop rules between the device tree and the video grid. The functions work on
 * plain snapshots: TPaneSnapshot for one screen's panes and TPlaceSnapshot for every record's
 * placement. The Accept functions answer hover checks. The Plan functions return a TDropPlan,
 * whose steps give each device's old place, new screen/pane and whether to connect, plus flags to
 * rebuild the tree or save devices. PlanPaneSwap exchanges two panes.
 */
#include <gtest/gtest.h>

#include "ConsoleDragDrop.h"

using namespace vz;

namespace {

// TNodeRef is built as {kind, group, id}. Roots carry id 0, and the unassigned root is group 0.
TNodeRef Dev(uint32_t id, int parent) { return {TNodeKind::Device, parent, id}; }
TNodeRef Root(int group) { return {TNodeKind::GroupRoot, group, 0}; }
TNodeRef Unassigned() { return {TNodeKind::UnassignedRoot, 0, 0}; }

// Bound is indexed by the 1-based pane number. Panes not listed read as id 0, as the swap cases
// show.
TPaneSnapshot GridOf(int split, std::initializer_list<std::pair<int, uint32_t>> bound, int screen = 1) {
  TPaneSnapshot g;
  g.Screen = screen;
  g.SplitNum = split;
  for (const auto& [pane, id] : bound) g.Bound[static_cast<size_t>(pane)] = id;
  return g;
}

}  // namespace

TEST(PaneDrag, AcceptedOnlyOntoAnEmptyPaneFromTheTree) {
  // Device 11 sits on pane 1, so the grid counts as showing a device.
  const TPaneSnapshot grid = GridOf(4, {{1, 11}});
  const TPaneSnapshot empty = GridOf(4, {});
  struct {
    const char* name;
    bool fromTree;
    TNodeRef node;
    const TPaneSnapshot& g;
    int pane;
    bool accept;
  } cases[] = {
      {"device onto empty pane", true, Dev(12, 0), grid, 2, true},
      {"device onto bound pane", true, Dev(12, 0), grid, 1, false},
      {"device already on this grid", true, Dev(11, 1), grid, 3, false},
      {"not from the tree", false, Dev(12, 0), grid, 2, false},
      {"unassigned root", true, Unassigned(), empty, 1, false},
      {"group root onto a grid showing a device", true, Root(2), grid, 2, false},
      {"group root onto an empty grid", true, Root(2), empty, 1, true},
      {"pane beyond the layout", true, Dev(12, 0), grid, 5, false},
      {"pane 0", true, Dev(12, 0), grid, 0, false},
  };
  // Panes are valid only from 1 to SplitNum. A device already bound anywhere on the grid is
  // refused even over an empty pane.
  for (const auto& c : cases) EXPECT_EQ(AcceptPaneDragOver(c.fromTree, c.node, c.g, c.pane), c.accept) << c.name;
}

TEST(PaneDrop, DeviceTakesThePaneAndLeavesItsOldOne) {
  // 5 sits on screen 2 pane 3; dropped on screen 1 pane 2 it leaves that pane.
  const TPlaceSnapshot recs = {{5, 2, 3, 2, false}, {6, 0, 0, 0, false}};
  // Place entries read {id, play group, play index, tree group, connected}. Record 5 moves from
  // (2, 3) to screen 1 pane 2. No other record claims that place, so it connects. The tree is kept
  // because the device was already assigned.
  const TDropPlan p = PlanPaneDrop(Dev(5, 2), GridOf(4, {}, 1), 2, recs);
  ASSERT_TRUE(p.Accepted);
  ASSERT_EQ(p.Steps.size(), 1u);
  EXPECT_EQ(p.Steps[0].OldGroup, 2);
  EXPECT_EQ(p.Steps[0].OldIndex, 3);
  EXPECT_EQ(p.Steps[0].PlayGroup, 1);
  EXPECT_EQ(p.Steps[0].PlayIndex, 2);
  EXPECT_TRUE(p.Steps[0].Connect);
  EXPECT_FALSE(p.RebuildTree);

  // From the unassigned root the tree is rebuilt; a pane another record claims is not connected.
  const TPlaceSnapshot claimed = {{5, 0, 0, 0, false}, {6, 1, 2, 1, false}};
  // Record 6 already claims screen 1 pane 2, so the step is planned without connecting.
  const TDropPlan q = PlanPaneDrop(Dev(5, 0), GridOf(4, {}, 1), 2, claimed);
  ASSERT_TRUE(q.Accepted);
  EXPECT_TRUE(q.RebuildTree);
  EXPECT_FALSE(q.Steps[0].Connect);

  // A device id absent from the records cannot be placed.
  EXPECT_FALSE(PlanPaneDrop(Dev(99, 0), GridOf(4, {}), 1, recs).Accepted);  // unknown record
}

TEST(PaneDrop, GroupRootNumbersItsChildren) {
  // Group 1's children in list order: 1 (connected, keeps its place), 2 (placed on group 3:
  // skipped), 3, 4.
  const TPlaceSnapshot recs = {
      {1, 1, 4, 1, true}, {2, 3, 1, 1, false}, {3, 1, 0, 1, false}, {4, 1, 9, 1, false}, {5, 0, 0, 0, false}};
  // Numbering starts at the dropped pane, 1. Connected record 1 makes no step but uses number 1,
  // and record 2 belongs to screen 3 and is skipped. Record 3 therefore gets 2 and record 4 gets
  // 3, replacing its stored 9.
  const TDropPlan p = PlanPaneDrop(Root(1), GridOf(4, {}, 1), 1, recs);
  ASSERT_TRUE(p.Accepted);
  ASSERT_EQ(p.Steps.size(), 2u);
  EXPECT_EQ(p.Steps[0].Id, 3u);
  EXPECT_EQ(p.Steps[0].PlayIndex, 2);  // 1 used up number 1
  EXPECT_EQ(p.Steps[1].Id, 4u);
  EXPECT_EQ(p.Steps[1].PlayIndex, 3);
  for (const auto& s : p.Steps) EXPECT_EQ(s.PlayGroup, 1);
  EXPECT_TRUE(p.Steps[0].Connect);
  EXPECT_TRUE(p.SaveDevices);
  // the grid already shows a device: refused
  EXPECT_FALSE(PlanPaneDrop(Root(1), GridOf(4, {{4, 1}}, 1), 1, recs).Accepted);
}

TEST(TreeDrag, OnlyOutOfTheUnassignedGroupIntoFreePlaces) {
  // Record 1 is in group 1, record 2 is unassigned, and records 3 and 4 fill group 2.
  const TPlaceSnapshot recs = {{1, 1, 1, 1, false}, {2, 0, 0, 0, false}, {3, 2, 1, 2, false},
                               {4, 2, 2, 2, false}};
  // Split numbers are indexed by group number. With split 2 and two records, group 2 has no free
  // place.
  std::array<int, 10> split{};
  split.fill(4);
  split[2] = 2;  // group 2 is full
  struct {
    const char* name;
    TNodeRef node, target;
    bool accept;
  } cases[] = {
      {"unassigned into group 1", Dev(2, 0), Root(1), true},
      {"unassigned onto a device of group 1", Dev(2, 0), Dev(1, 1), true},
      {"unassigned into a full group", Dev(2, 0), Root(2), false},
      {"group to group", Dev(1, 1), Root(3), false},
      {"group to unassigned (no places there)", Dev(1, 1), Unassigned(), false},
      {"a root is not dragged", Root(1), Root(3), false},
      {"within its own group", Dev(2, 0), Unassigned(), false},
  };
  // Only an unassigned device may be dragged. It may land on a group root or on one of that
  // group's devices, and only while the group has a free place.
  for (const auto& c : cases) EXPECT_EQ(AcceptTreeDragOver(c.node, c.target, recs, split), c.accept) << c.name;

  const TDropPlan p = PlanTreeDrop(Dev(2, 0), Root(1), recs, split);
  ASSERT_TRUE(p.Accepted);
  EXPECT_EQ(p.Steps[0].PlayGroup, 1);
  // Group 1 already uses index 1, so the new device takes the next index after the group's last
  // child.
  EXPECT_EQ(p.Steps[0].PlayIndex, 2);  // last child after record 1
  EXPECT_TRUE(p.SaveDevices);
  EXPECT_FALSE(PlanTreeDrop(Dev(1, 1), Root(3), recs, split).Accepted);
}

TEST(PaneSwap, ExchangesWithinTheLayoutOnly) {
  const TPaneSnapshot g = GridOf(4, {{1, 11}, {3, 13}});
  struct {
    int from, to;
    bool accept;
    uint32_t fromId, toId;
  } cases[] = {
      {1, 3, true, 11, 13}, {1, 2, true, 11, 0}, {2, 3, true, 0, 13}, {1, 1, false, 0, 0},
      {1, 5, false, 0, 0},  {0, 1, false, 0, 0}, {2, 4, false, 0, 0},  // two empty panes: nothing moves
  };
  for (const auto& c : cases) {
    // FromId and ToId are the ids on the two panes before the swap, 0 for an empty pane. Equal
    // panes, out-of-layout panes and two empty panes are refused.
    const TSwapPlan s = PlanPaneSwap(g, c.from, c.to);
    EXPECT_EQ(s.Accepted, c.accept) << c.from << "->" << c.to;
    if (!s.Accepted) continue;
    EXPECT_EQ(s.FromId, c.fromId);
    EXPECT_EQ(s.ToId, c.toId);
  }
}
