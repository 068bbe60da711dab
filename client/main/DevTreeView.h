#pragma once
// The console's device tree widget: a QTreeWidget whose nodes can be
// dragged onto a pane grid, and inside the tree from one group to another
// when the window's rule accepts it (the window keeps the rule; the widget
// only asks). GUI thread only.
#include <QTreeWidget>
#include <functional>

class TDevTreeView : public QTreeWidget {
  Q_OBJECT
 public:
  explicit TDevTreeView(QWidget* parent = nullptr);

  // node: the dragged node (the current one); target: the node under the cursor.
  std::function<bool(QTreeWidgetItem* node, QTreeWidgetItem* target)> OnDragOver;
  std::function<void(QTreeWidgetItem* node, QTreeWidgetItem* target)> OnDragDrop;

 protected:
  void startDrag(Qt::DropActions supportedActions) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
};
