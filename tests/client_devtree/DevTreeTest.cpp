// The device tree built from the registry: roots of used groups, the
// unassigned root, records placed or moved, the selection kept, names.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTreeWidget>
#include <memory>
#include <string>
#include <vector>

#include "DevTree.h"
#include "SplitGeometry.h"
#include "TestEnv.h"
#include "class_DevLst.h"

namespace {

// Every record built here uses port 5000, and IdOf and the Find calls look records up by ip, port
// 5000 and channel 0, so a record needs a distinct ip to be found.
std::unique_ptr<TDevRecord> Rec(const std::string& ip, uint16_t group, uint16_t index, const std::string& name) {
  auto r = TDevLst::NewRecord();
  vz::SetField(r->DevIP, ip);
  vz::SetField(r->SvrIP, ip);
  vz::SetField(r->DevName, name);
  r->DataPort = 5000;
  r->DevType = 11;
  r->PlayGroup = group;
  r->PlayIndex = index;
  return r;
}

// Reads the data role as a string, so a group number and a device id compare the same way; the
// unassigned root has no data, which yields an empty string.
QString Data(const QTreeWidgetItem* node) { return node->data(0, DevTree::kDataRole).toString(); }

// The fixture switches group 3 on and names group 1, then adds one record for each case: group 1
// panes 1 and 2, group 1 pane 0, group 2 (which the tests expect to be unused), group 3, and group
// 0.
class DevTreeTest : public ::testing::Test {
 protected:
  DevTreeTest() : lst_(dir_.str()) {
    lst_.Groups[3].Used = true;
    vz::SetField(lst_.Groups[1].Name, "大门");
    lst_.AddOrReplace(Rec("10.0.0.1", 1, 1, "gate"));
    lst_.AddOrReplace(Rec("10.0.0.2", 2, 1, "in unused group"));
    lst_.AddOrReplace(Rec("10.0.0.3", 3, 4, "yard"));
    lst_.AddOrReplace(Rec("10.0.0.4", 0, 0, "unassigned"));
    lst_.AddOrReplace(Rec("10.0.0.5", 1, 0, "no pane"));
    lst_.AddOrReplace(Rec("10.0.0.6", 1, 2, "gate 2"));
  }
  // Dereferences Find's result without a check, so the ip must belong to a record added in the
  // constructor.
  uint32_t IdOf(const char* ip) { return lst_.Find(ip, 5000, 0)->Id; }

  // dir_ is declared before lst_, so it is constructed first and lst_ can be opened on its path.
  vztest::TempDir dir_;
  TDevLst lst_;
  QTreeWidget tree_;
};

TEST_F(DevTreeTest, RootsOfUsedGroupsThenTheUnassignedRoot) {
  EXPECT_EQ(DevTree::BuildTree(&tree_, lst_), std::vector<uint32_t>{IdOf("10.0.0.2")});
  EXPECT_TRUE(DevTree::BuildTree(&tree_, lst_).empty());  // moved once
  // Roots are expected in the order group 1, group 3, then the unassigned root; group 2 gets no
  // root.
  ASSERT_EQ(tree_.topLevelItemCount(), 3);
  const QTreeWidgetItem* g1 = tree_.topLevelItem(0);
  const QTreeWidgetItem* g3 = tree_.topLevelItem(1);
  const QTreeWidgetItem* none = tree_.topLevelItem(2);
  EXPECT_EQ(g1->text(0), QString::fromUtf8("大门"));
  EXPECT_EQ(g1->data(0, DevTree::kDataRole).toInt(), 1);
  EXPECT_EQ(g3->text(0), "Group3");
  EXPECT_EQ(g3->data(0, DevTree::kDataRole).toInt(), 3);
  EXPECT_EQ(none->text(0), "GroupNoUsed");
  // The unassigned root carries no data, yet FindGroupNode with group 0 below still finds it.
  EXPECT_FALSE(none->data(0, DevTree::kDataRole).isValid());
  for (const auto* root : {g1, g3, none}) EXPECT_EQ(root->data(0, DevTree::kImageRole).toInt(), 0);
  EXPECT_TRUE(none->isExpanded());

  // The record in group 1 with pane 0 gets no node but keeps its group, as checked further down.
  ASSERT_EQ(g1->childCount(), 2);  // "no pane" is not shown
  EXPECT_EQ(g1->child(0)->text(0), "gate");
  EXPECT_EQ(g1->child(1)->text(0), "gate 2");
  EXPECT_EQ(DevTree::NodeId(g1->child(0)), IdOf("10.0.0.1"));
  // Device nodes carry image 4 while every root carries image 0.
  EXPECT_EQ(g1->child(0)->data(0, DevTree::kImageRole).toInt(), 4);
  ASSERT_EQ(g3->childCount(), 1);
  ASSERT_EQ(none->childCount(), 2);
  EXPECT_EQ(none->child(0)->text(0), "in unused group");
  EXPECT_EQ(none->child(1)->text(0), "unassigned");
  // The record of the unused group lost group and pane; the hidden one kept them.
  EXPECT_EQ(lst_.Find("10.0.0.2", 5000, 0)->PlayGroup, 0);
  EXPECT_EQ(lst_.Find("10.0.0.2", 5000, 0)->PlayIndex, 0);
  EXPECT_EQ(lst_.Find("10.0.0.5", 5000, 0)->PlayGroup, 1);

  // FindGroupNode returns nullptr for the unused group 2, and FindDevNode returns nullptr for the
  // hidden pane-0 record; NodeId of a group root is 0.
  EXPECT_EQ(DevTree::FindDevNode(&tree_, IdOf("10.0.0.3")), g3->child(0));
  EXPECT_EQ(DevTree::FindGroupNode(&tree_, 3), g3);
  EXPECT_EQ(DevTree::FindGroupNode(&tree_, 0), none);
  EXPECT_EQ(DevTree::FindGroupNode(&tree_, 2), nullptr);
  EXPECT_EQ(DevTree::FindDevNode(&tree_, IdOf("10.0.0.5")), nullptr);
  EXPECT_EQ(DevTree::NodeId(g3), 0u);
}

// A second registry on the same folder loads a group file that holds only two bytes and no group
// entries; the tree then shows only a root named Group1 and the unassigned root.
TEST_F(DevTreeTest, AnEmptyGroupFileGivesGroupOneAndTheUnassignedRoot) {
  vztest::WriteFileBytes(dir_ / "GroupLst.ini", std::string("\xFF\xFE", 2));
  TDevLst lst(dir_.str());
  lst.LoadGroups();
  DevTree::BuildTree(&tree_, lst);
  ASSERT_EQ(tree_.topLevelItemCount(), 2);
  EXPECT_EQ(tree_.topLevelItem(0)->text(0), "Group1");
  EXPECT_EQ(tree_.topLevelItem(1)->text(0), "GroupNoUsed");
}

// Rebuilds with each kind of node selected and expects no currentItemChanged signal, with the same
// node made current again.
TEST_F(DevTreeTest, RebuildingKeepsTheSelectionWithoutChangeSignals) {
  DevTree::BuildTree(&tree_, lst_);
  QSignalSpy changed(&tree_, &QTreeWidget::currentItemChanged);
  // Nodes are looked up anew: a rebuild frees the old ones.
  const struct {
    const char* what;
    int level;
    uint32_t data;
  } cases[] = {{"device", 1, IdOf("10.0.0.3")},
               {"group", 0, 3},
               {"unassigned root", 0, 0},
               {"unassigned device", 1, IdOf("10.0.0.4")}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QTreeWidgetItem* node = DevTree::FindNode(&tree_, c.level, c.data);
    ASSERT_NE(node, nullptr);
    // Level, data and text are copied before the rebuild, because the rebuild frees the node the
    // pointer refers to.
    const int level = node->parent() == nullptr ? 0 : 1;
    const QString data = Data(node);
    const QString text = node->text(0);
    // Collapsing everything first shows that the rebuild itself expands the selected node's root.
    tree_.collapseAll();
    tree_.setCurrentItem(node);
    changed.clear();
    DevTree::BuildTree(&tree_, lst_);
    EXPECT_EQ(changed.count(), 0);
    QTreeWidgetItem* now = tree_.currentItem();
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(now->parent() == nullptr ? 0 : 1, level);
    EXPECT_EQ(Data(now), data);
    EXPECT_EQ(now->text(0), text);
    // The root of the selected node (or the node itself when it is a root) and the unassigned root
    // are expected to be expanded.
    EXPECT_TRUE((now->parent() != nullptr ? now->parent() : now)->isExpanded());
    EXPECT_TRUE(DevTree::FindGroupNode(&tree_, 0)->isExpanded());
  }
  // A selected group that is switched off leaves nothing selected.
  tree_.setCurrentItem(DevTree::FindGroupNode(&tree_, 3));
  lst_.Groups[3].Used = false;
  EXPECT_EQ(DevTree::BuildTree(&tree_, lst_), std::vector<uint32_t>{IdOf("10.0.0.3")});
  EXPECT_EQ(tree_.currentItem(), nullptr);
  EXPECT_EQ(lst_.Find("10.0.0.3", 5000, 0)->PlayGroup, 0);
}

TEST_F(DevTreeTest, CountAndRefreshName) {
  lst_.Groups[2].Used = true;
  lst_.Find("10.0.0.2", 5000, 0)->PlayGroup = 2;
  DevTree::BuildTree(&tree_, lst_);
  // CountName counts nodes whose text equals the name, for both device and group nodes; an unknown
  // name gives 0.
  EXPECT_EQ(DevTree::CountName(&tree_, "gate"), 1);
  EXPECT_EQ(DevTree::CountName(&tree_, "Group3"), 1);
  EXPECT_EQ(DevTree::CountName(&tree_, "nothing"), 0);

  // A name shown in the tree becomes the record's key and is saved.
  const uint32_t gate = IdOf("10.0.0.1");
  DevTree::RefreshName(&tree_, lst_, gate);
  EXPECT_EQ(DevTree::FindDevNode(&tree_, gate)->text(0), "10.0.0.1_5000_0");
  TDevLst saved(dir_.str());
  ASSERT_TRUE(saved.LoadDevices());
  ASSERT_NE(saved.Find("10.0.0.1", 5000, 0), nullptr);
  EXPECT_EQ(std::string(vz::FieldText(saved.Find("10.0.0.1", 5000, 0)->DevName)), "10.0.0.1_5000_0");

  // A new name the device reported, shown nowhere yet, is taken as it is.
  const uint32_t yard = IdOf("10.0.0.3");
  // The reported name is seven bytes: the six UTF-8 bytes of two characters and an explicit
  // trailing NUL, which the stored and shown name must not contain.
  ASSERT_TRUE(lst_.SetReportedName(yard, std::string("后院\0", 7)));
  DevTree::RefreshName(&tree_, lst_, yard);
  EXPECT_EQ(DevTree::FindDevNode(&tree_, yard)->text(0), QString::fromUtf8("后院"));
  EXPECT_EQ(lst_.NameOf(yard), "后院");
  // An id with no node must be ignored; the test only requires that the call returns.
  DevTree::RefreshName(&tree_, lst_, 999999);  // no node: nothing happens
}

TEST(DevTreeSplit, TheRegistryAcceptsTheSplitNumbersOfThePaneGrid) {
  // For each n from -1 to 100, the registry accepts a split number exactly when the pane grid
  // gives it a kind of 0 or more; the failure message names n.
  for (int n = -1; n <= 100; ++n) EXPECT_EQ(vz::IsAcceptedSplitNum(n), vz::SplitKindOf(n) >= 0) << n;
}

}  // namespace
