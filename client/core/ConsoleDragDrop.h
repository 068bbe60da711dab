#pragma once
// Drag and drop on the console as decisions over a snapshot of the
// registry: which drags are accepted, where each record goes on a drop,
// which panes lose their record and which records connect. The window
// applies a plan on the GUI thread; nothing here touches a widget or the SDK.
#include <array>
#include <cstdint>
#include <vector>

namespace vz {

// One record as the decisions see it.
struct TPlaceRecord {
  uint32_t Id = 0;
  uint16_t PlayGroup = 0;  // 0 unassigned
  uint16_t PlayIndex = 0;  // 0 no pane
  int TreeRoot = 0;        // root the tree shows it under: 0 unassigned, 1..9 group, -1 hidden
  bool Connected = false;
};

// The registry in list order (the tree shows children in this order).
using TPlaceSnapshot = std::vector<TPlaceRecord>;

// The current grid: which record is bound to each pane position.
struct TPaneSnapshot {
  int Screen = 1;                          // current screen 1..9
  int SplitNum = 16;
  std::array<uint32_t, 65> Bound{};        // [1..64]: record id, 0 empty
  bool AnyBound() const;
  bool IsBound(uint32_t id) const;
};

enum class TNodeKind { UnassignedRoot, GroupRoot, Device };
struct TNodeRef {
  TNodeKind Kind = TNodeKind::Device;
  int Group = 0;       // the root's group, or the device node's parent root (0 unassigned)
  uint32_t DevId = 0;  // device nodes
};

// ---- tree onto panes
bool AcceptPaneDragOver(bool fromTree, const TNodeRef& node, const TPaneSnapshot& grid, int pane);

struct TPlaceStep {
  uint32_t Id = 0;
  uint16_t OldGroup = 0, OldIndex = 0;  // the pane the record leaves (unbind it when nonzero and different)
  uint16_t PlayGroup = 0, PlayIndex = 0;
  bool Connect = false;  // create the player if needed and start the connection worker
};
struct TDropPlan {
  bool Accepted = false;
  std::vector<TPlaceStep> Steps;
  bool RebuildTree = false;
  bool SaveDevices = false;
};
// A drop on pane position `pane` (re-checks the drag-over rule).
TDropPlan PlanPaneDrop(const TNodeRef& node, const TPaneSnapshot& grid, int pane, const TPlaceSnapshot& records);

// ---- inside the tree
// splitNum[g] for groups 0..9; the unassigned group (0) takes no one.
bool AcceptTreeDragOver(const TNodeRef& node, const TNodeRef& target, const TPlaceSnapshot& records,
                        const std::array<int, 10>& splitNum);
TDropPlan PlanTreeDrop(const TNodeRef& node, const TNodeRef& target, const TPlaceSnapshot& records,
                       const std::array<int, 10>& splitNum);

// ---- swapping two panes of the current grid
struct TSwapPlan {
  bool Accepted = false;
  int From = 0, To = 0;              // selected pane, pane under the mouse
  uint32_t FromId = 0, ToId = 0;     // FromId moves to To, ToId to From (0: empty side)
};
TSwapPlan PlanPaneSwap(const TPaneSnapshot& grid, int selectedPane, int targetPane);

}  // namespace vz
