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

// The caption of the label whose buddy field is, without its accelerator
// and colon (the name a "must not be empty" message gives the field); the
// field's object name when it has no label.
QString FieldLabel(const QWidget* form, const QWidget* field);

}  // namespace vz
