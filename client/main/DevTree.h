#pragma once
// The device tree (tvDev of the main window and of the device dialog) built
// from a TDevLst: one root per used group 1..9 in number order, then the
// root of the unassigned group; below them the records in list order.
//
// Node data (kDataRole): a root holds its group number (the unassigned root
// holds none), a device node its record's Id, never its address, so a node
// outlives nothing it points to. kImageRole holds the image index: 0 for
// roots, 4 for a device not connected, 5 connected (set by the main window's
// status timer through SetNodeImage). With an image list, nodes also show
// that icon.
//
// GUI thread only, like the tree itself.
#include <QString>
#include <cstdint>
#include <vector>

class QTreeWidget;
class QTreeWidgetItem;
class TDevLst;
class TImageList;

namespace DevTree {

constexpr int kDataRole = 0x0100;       // Qt::UserRole
constexpr int kImageRole = 0x0100 + 1;  // image index
constexpr int kImgGroup = 0;
constexpr int kImgOffline = 4;
constexpr int kImgOnline = 5;

// Rebuilds the tree; keeps the selected node (same level and data) with its
// parent expanded, expands the unassigned root, and emits no change signal
// meanwhile. Records whose group has no root lose group and pane; those of
// a used group without a pane are not shown (TDevLst::TreeLayout). Returns
// the ids of the records that lost group or pane now: the caller takes them
// off their panes (a group switched off).
std::vector<uint32_t> BuildTree(QTreeWidget* tree, TDevLst& lst, const TImageList* images = nullptr);

// The node of level 0 (group number; 0 = the unassigned root) or level 1
// (record Id), searched from the last node to the first; nullptr when none.
QTreeWidgetItem* FindNode(QTreeWidget* tree, int level, uint32_t data);
QTreeWidgetItem* FindGroupNode(QTreeWidget* tree, int group);
QTreeWidgetItem* FindDevNode(QTreeWidget* tree, uint32_t id);
// The record Id of a device node, 0 for a root or nullptr.
uint32_t NodeId(const QTreeWidgetItem* node);

// Number of nodes (any level) whose text equals text.
int CountName(QTreeWidget* tree, const QString& text);

// When the record has a node and a node's text equals its DevName (its own
// counts), DevName becomes "%s_%d_%d" of its key and the record is saved;
// then the node shows DevName. Called when a connection starts and when it
// succeeded.
void RefreshName(QTreeWidget* tree, TDevLst& lst, uint32_t id);

void SetNodeImage(QTreeWidgetItem* node, int index, const TImageList* images = nullptr);

}  // namespace DevTree
