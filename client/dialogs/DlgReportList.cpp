/*
 * Turns a tree widget into a flat, read-only list that selects whole rows, with the given headers
 * and selection mode.
 */
#include "DlgReportList.h"

#include <QTreeWidget>

namespace vz {

void SetupReportList(QTreeWidget* list, const QStringList& captions, QAbstractItemView::SelectionMode mode) {
  list->setRootIsDecorated(false);
  list->setSelectionMode(mode);
  list->setSelectionBehavior(QAbstractItemView::SelectRows);
  list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list->setHeaderLabels(captions);
}

}  // namespace vz
