#include "DevTreeView.h"

#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>

TDevTreeView::TDevTreeView(QWidget* parent) : QTreeWidget(parent) {
  setHeaderHidden(true);
  setDragEnabled(true);
  setAcceptDrops(true);
  setDropIndicatorShown(true);
  setDragDropMode(QAbstractItemView::DragDrop);
  setDefaultDropAction(Qt::CopyAction);
}

// A copy drag: the item view removes the dragged node after a move, and a
// pane grid that takes the drop would leave the tree without it.
void TDevTreeView::startDrag(Qt::DropActions) {
  QTreeWidgetItem* node = currentItem();
  if (node == nullptr) return;
  auto* drag = new QDrag(this);
  drag->setMimeData(mimeData({node}));
  drag->exec(Qt::CopyAction);
}

void TDevTreeView::dragMoveEvent(QDragMoveEvent* event) {
  QTreeWidgetItem* target = itemAt(event->position().toPoint());
  const bool ok = event->source() == this && OnDragOver && OnDragOver(currentItem(), target);
  if (ok) {
    event->acceptProposedAction();
  } else {
    event->ignore();
  }
}

// The tree is rebuilt from the registry after a drop, so the widget moves
// no node by itself.
void TDevTreeView::dropEvent(QDropEvent* event) {
  QTreeWidgetItem* target = itemAt(event->position().toPoint());
  QTreeWidgetItem* node = currentItem();
  event->setDropAction(Qt::IgnoreAction);
  event->accept();
  if (event->source() == this && OnDragOver && OnDragOver(node, target) && OnDragDrop) OnDragDrop(node, target);
}
