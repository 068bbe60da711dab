#pragma once
// The dialogs' message boxes: shown without a nested event loop (the
// handler returns at once; the box is window-modal and deletes itself).
#include <QString>
#include <functional>

class QWidget;

namespace vz {

// What a dialog calls to show a message; tests replace it to read the text.
using TShowMessage = std::function<void(const QString& text)>;

// hook when set; else an information box over parent (free-standing when
// parent is null).
void ShowDlgMessage(const TShowMessage& hook, QWidget* parent, const QString& text);

}  // namespace vz
