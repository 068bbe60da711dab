/*
 * Builds and searches the console's two-level device tree from a TDevLst. BuildTree remembers the
 * selected node by its level and data rather than by pointer, because clear() deletes every item.
 * It then rebuilds the roots and the device nodes with signals blocked, and selects the matching
 * node again. The finders and CountName all walk one flat list, in tree order, taken from
 * AllNodes. RefreshName applies the duplicate-name rule through the record list. SetNodeImage
 * keeps the image index in kImageRole and, given an image list, paints that entry as the node's
 * icon.
 */
#include "DevTree.h"

#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <vector>

#include "ImageList.h"
#include "class_DevLst.h"

namespace DevTree {
namespace {

// The header spells the role as a number; this check keeps that number equal to Qt::UserRole.
static_assert(kDataRole == Qt::UserRole);

// The tree is never deeper than two levels, so any node with a parent is a device node.
int LevelOf(const QTreeWidgetItem* node) { return node->parent() == nullptr ? 0 : 1; }

// Every node in tree order (roots, each followed by its children).
std::vector<QTreeWidgetItem*> AllNodes(QTreeWidget* tree) {
  std::vector<QTreeWidgetItem*> nodes;
  for (QTreeWidgetItemIterator it(tree); *it != nullptr; ++it) nodes.push_back(*it);
  return nodes;
}

QTreeWidgetItem* NewNode(const QString& text, const QVariant& data, int image, const TImageList* images) {
  auto* node = new QTreeWidgetItem(QStringList{text});
  node->setData(0, kDataRole, data);
  SetNodeImage(node, image, images);
  return node;
}

QString Text(std::string_view utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }

}  // namespace

void SetNodeImage(QTreeWidgetItem* node, int index, const TImageList* images) {
  if (node == nullptr) return;
  node->setData(0, kImageRole, index);
  // The index is stored before this check, so kImageRole follows the state even when no icon can
  // be drawn; the node then keeps whatever icon it had.
  if (images == nullptr || index < 0 || index >= images->Count()) return;
  // The icon is drawn into a transparent pixmap of the list's size; painter.end() finishes drawing
  // before the pixmap is turned into an icon.
  QPixmap pixmap(images->Width(), images->Height());
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  images->Draw(painter, 0, 0, index);
  painter.end();
  node->setIcon(0, QIcon(pixmap));
}

std::vector<uint32_t> BuildTree(QTreeWidget* tree, TDevLst& lst, const TImageList* images) {
  // 1. The selected node, to select it again.
  const QTreeWidgetItem* current = tree->currentItem();
  const bool hadSelection = current != nullptr;
  // Level and data are kept instead of the item itself, because tree->clear() below deletes every
  // node.
  const int selLevel = hadSelection ? LevelOf(current) : -1;
  const QVariant selData = hadSelection ? current->data(0, kDataRole) : QVariant();

  // 2. No change events while the tree is rebuilt.
  const QSignalBlocker blocker(tree);
  // The blocker lives until the function returns, so the setCurrentItem that restores the
  // selection below emits no currentItemChanged either.
  tree->clear();

  // 3.-4. The roots: used groups 1..9, then the unassigned group.
  QTreeWidgetItem* roots[vz::kMaxGroup + 1] = {};
  for (int g = 1; g <= vz::kMaxGroup; ++g) {
    if (!lst.Groups[g].Used) continue;
    roots[g] = NewNode(Text(vz::FieldText(lst.Groups[g].Name)), QVariant(g), kImgGroup, images);
    tree->addTopLevelItem(roots[g]);
  }
  // The unassigned root holds an invalid QVariant; FindNode reads that as 0, so
  // FindGroupNode(tree, 0) finds this root.
  roots[0] = NewNode(Text(vz::FieldText(lst.Groups[0].Name)), QVariant(), kImgGroup, images);
  tree->addTopLevelItem(roots[0]);

  // 5. The records under their roots.
  std::vector<uint32_t> moved;
  for (const TDevLst::TTreeItem& item : lst.TreeLayout()) {
    if (item.Moved) moved.push_back(item.Id);
    // A record is reported as moved before this check, so it counts even when it gets no node, for
    // example when its root is out of range or its group has no root.
    if (item.Root < 0 || item.Root > vz::kMaxGroup || roots[item.Root] == nullptr) continue;
    roots[item.Root]->addChild(NewNode(Text(item.Name), QVariant::fromValue<uint>(item.Id), kImgOffline, images));
  }

  // 6. The remembered selection, its parent expanded; the unassigned root open.
  if (hadSelection) {
    for (QTreeWidgetItem* node : AllNodes(tree)) {
      // Levels are compared as well as data: a group root holding 3 and the device node of record
      // 3 hold equal values, and only the level tells them apart.
      if (LevelOf(node) != selLevel || node->data(0, kDataRole) != selData) continue;
      tree->setCurrentItem(node);
      (node->parent() != nullptr ? node->parent() : node)->setExpanded(true);
      break;
    }
  }
  roots[0]->setExpanded(true);
  return moved;
}

QTreeWidgetItem* FindNode(QTreeWidget* tree, int level, uint32_t data) {
  const std::vector<QTreeWidgetItem*> nodes = AllNodes(tree);
  // The search runs backwards, so when two nodes share a level and data the one built last is
  // returned.
  for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
    QTreeWidgetItem* node = *it;
    if (LevelOf(node) != level) continue;
    const QVariant v = node->data(0, kDataRole);
    // An invalid value reads as 0, so level 0 with data 0 finds the unassigned root.
    const uint32_t value = v.isValid() ? v.toUInt() : 0;
    if (value == data) return node;
  }
  return nullptr;
}

QTreeWidgetItem* FindGroupNode(QTreeWidget* tree, int group) {
  // Returning early on a negative group keeps -1 from being cast to 4294967295 and searched.
  return group < 0 ? nullptr : FindNode(tree, 0, static_cast<uint32_t>(group));
}

// Id 0 means no record, so it never matches a device node.
QTreeWidgetItem* FindDevNode(QTreeWidget* tree, uint32_t id) { return id == 0 ? nullptr : FindNode(tree, 1, id); }

uint32_t NodeId(const QTreeWidgetItem* node) {
  // Any root gives 0, whatever group number it holds.
  return node == nullptr || node->parent() == nullptr ? 0 : node->data(0, kDataRole).toUInt();
}

int CountName(QTreeWidget* tree, const QString& text) {
  int n = 0;
  for (QTreeWidgetItem* node : AllNodes(tree)) {
    if (node->text(0) == text) ++n;
  }
  return n;
}

void RefreshName(QTreeWidget* tree, TDevLst& lst, uint32_t id) {
  QTreeWidgetItem* node = FindDevNode(tree, id);
  if (node == nullptr) return;
  const QString name = QString::fromStdString(lst.NameOf(id));
  // Every node counts here, roots and the record's own node included. If this node already shows
  // "Cam" and DevName is "Cam", the count is 1 and the record is renamed to its default.
  if (CountName(tree, name) >= 1) lst.RenameToDefault(id);
  // The name is read again because RenameToDefault may have changed it.
  node->setText(0, QString::fromStdString(lst.NameOf(id)));
}

}  // namespace DevTree
