#pragma once
// The dialogs' report lists: rows without a tree, whole-row selection,
// read-only, with the given header captions.
#include <QAbstractItemView>
#include <QStringList>

class QTreeWidget;

namespace vz {

void SetupReportList(QTreeWidget* list, const QStringList& captions, QAbstractItemView::SelectionMode mode);

}  // namespace vz
