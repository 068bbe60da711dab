/*
 * Decides drag and drop over plain snapshots: tree nodes dropped on panes, devices moved between
 * tree roots, and swaps of two panes. Each Plan function first re-runs its Accept rule and returns
 * a default, unaccepted plan when that rule fails. Otherwise it lists one step per moved record,
 * plus flags asking the window to rebuild the tree and save the devices. Pane positions are
 * bounded by both SplitNum and the 64 usable slots of Bound, whose slot 0 is never a pane.
 */
#include "ConsoleDragDrop.h"

#include <algorithm>

namespace vz {

namespace {

bool PaneInGrid(const TPaneSnapshot& grid, int pane) {
  // Keeps every later Bound[pane] index inside 1..64 and inside the current layout.
  return pane >= 1 && pane <= grid.SplitNum && pane <= 64;
}

const TPlaceRecord* FindRec(const TPlaceSnapshot& records, uint32_t id) {
  for (const auto& r : records) {
    if (r.Id == id) return &r;
  }
  return nullptr;
}

bool PaneTakenBy(const TPlaceSnapshot& records, uint32_t self, uint16_t group, uint16_t index) {
  // Group or index 0 means the record has no pane, so there is nothing another record could
  // occupy.
  if (group == 0 || index == 0) return false;
  return std::any_of(records.begin(), records.end(), [&](const TPlaceRecord& o) {
    return o.Id != self && o.PlayGroup == group && o.PlayIndex == index;
  });
}

// The group a tree drop lands in: the root itself, or the root a device node sits under.
int TargetGroup(const TNodeRef& target) { return target.Kind == TNodeKind::UnassignedRoot ? 0 : target.Group; }

int ChildCount(const TPlaceSnapshot& records, int group) {
  return static_cast<int>(std::count_if(records.begin(), records.end(),
                                        [&](const TPlaceRecord& r) { return r.TreeRoot == group; }));
}

}  // namespace

bool TPaneSnapshot::AnyBound() const {
  // Starts after slot 0, which is not a pane.
  return std::any_of(Bound.begin() + 1, Bound.end(), [](uint32_t id) { return id != 0; });
}

bool TPaneSnapshot::IsBound(uint32_t id) const {
  // Id 0 marks an empty slot, so it never counts as bound.
  return id != 0 && std::find(Bound.begin() + 1, Bound.end(), id) != Bound.end();
}

bool AcceptPaneDragOver(bool fromTree, const TNodeRef& node, const TPaneSnapshot& grid, int pane) {
  // Only tree drags onto an empty pane of the current layout are considered at all.
  if (!fromTree || !PaneInGrid(grid, pane) || grid.Bound[static_cast<size_t>(pane)] != 0) return false;
  switch (node.Kind) {
    case TNodeKind::UnassignedRoot:
      return false;
    case TNodeKind::Device:
      return node.DevId != 0 && !grid.IsBound(node.DevId);
    case TNodeKind::GroupRoot:
      // A whole group is accepted only onto a completely empty grid, because it fills panes from
      // position 1 upward.
      return node.Group >= 1 && node.Group <= 9 && !grid.AnyBound();
  }
  return false;
}

TDropPlan PlanPaneDrop(const TNodeRef& node, const TPaneSnapshot& grid, int pane, const TPlaceSnapshot& records) {
  TDropPlan plan;
  if (!AcceptPaneDragOver(true, node, grid, pane)) return plan;
  // The plan works on a copy, so PaneTakenBy sees the slots that earlier steps of the same plan
  // have claimed.
  TPlaceSnapshot after = records;  // placements as the plan changes them
  const auto screen = static_cast<uint16_t>(grid.Screen);
  auto place = [&](TPlaceRecord& r, uint16_t index) {
    TPlaceStep s{r.Id, r.PlayGroup, r.PlayIndex, screen, index, false};
    r.PlayGroup = screen;
    r.PlayIndex = index;
    // The old group and index were captured in s before r was changed. The record connects only if
    // no other record in the updated copy already holds this screen and pane.
    s.Connect = !PaneTakenBy(after, r.Id, screen, index);
    plan.Steps.push_back(s);
  };
  if (node.Kind == TNodeKind::Device) {
    auto it = std::find_if(after.begin(), after.end(), [&](const TPlaceRecord& r) { return r.Id == node.DevId; });
    if (it == after.end()) return plan;
    place(*it, static_cast<uint16_t>(pane));
    // A device dragged out of the unassigned root changes roots, so the tree must be rebuilt.
    plan.RebuildTree = node.Group == 0;
    plan.SaveDevices = true;
  } else {
    // counter advances for every matching record, connected or not, so connected records keep
    // their numbers and only unconnected ones are moved. For example, with records A (connected),
    // B and C, B goes to pane 2 and C to pane 3. Positions beyond 64 are skipped.
    int counter = 1;
    for (auto& r : after) {
      if (r.TreeRoot != node.Group || r.PlayGroup != node.Group) continue;
      if (!r.Connected && counter <= 64) place(r, static_cast<uint16_t>(counter));
      ++counter;
    }
    plan.SaveDevices = true;
  }
  plan.Accepted = true;
  return plan;
}

bool AcceptTreeDragOver(const TNodeRef& node, const TNodeRef& target, const TPlaceSnapshot& records,
                        const std::array<int, 10>& splitNum) {
  if (node.Kind != TNodeKind::Device || !FindRec(records, node.DevId)) return false;
  // Tree moves must go into or out of the unassigned root; moves from one group straight to
  // another are refused.
  const bool involvesUnassigned = node.Group == 0 || target.Kind == TNodeKind::UnassignedRoot ||
                                  (target.Kind == TNodeKind::Device && target.Group == 0);
  if (!involvesUnassigned) return false;
  const int group = TargetGroup(target);
  if (group < 0 || group > 9 || group == node.Group) return false;
  // Group 0 has capacity 0, so a drop only succeeds into a numbered group with fewer shown
  // children than its splitNum. For example, a group with split 4 and 4 children refuses the drop.
  const int places = group == 0 ? 0 : splitNum[static_cast<size_t>(group)];
  return ChildCount(records, group) < places;
}

TDropPlan PlanTreeDrop(const TNodeRef& node, const TNodeRef& target, const TPlaceSnapshot& records,
                       const std::array<int, 10>& splitNum) {
  TDropPlan plan;
  if (!AcceptTreeDragOver(node, target, records, splitNum)) return plan;
  const TPlaceRecord* r = FindRec(records, node.DevId);
  const int group = TargetGroup(target);
  // r is non-null here because AcceptTreeDragOver already found the record.
  TPlaceStep s{r->Id, r->PlayGroup, r->PlayIndex, 0, 0, false};
  if (group != 0) {
    s.PlayGroup = static_cast<uint16_t>(group);
    // For example, with 2 children under the group, the record gets index 3.
    s.PlayIndex = static_cast<uint16_t>(ChildCount(records, group) + 1);  // the new last child
  }
  plan.Steps.push_back(s);
  plan.Accepted = true;
  plan.RebuildTree = true;
  plan.SaveDevices = true;
  return plan;
}

TSwapPlan PlanPaneSwap(const TPaneSnapshot& grid, int selectedPane, int targetPane) {
  TSwapPlan plan;
  if (selectedPane == targetPane || !PaneInGrid(grid, selectedPane) || !PaneInGrid(grid, targetPane)) return plan;
  plan.From = selectedPane;
  plan.To = targetPane;
  plan.FromId = grid.Bound[static_cast<size_t>(selectedPane)];
  plan.ToId = grid.Bound[static_cast<size_t>(targetPane)];
  // Two empty panes leave nothing to move, so at least one side must hold a record.
  plan.Accepted = plan.FromId != 0 || plan.ToId != 0;
  return plan;
}

}  // namespace vz
