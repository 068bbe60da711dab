#pragma once
// The operator form's replacement layout: "vzSDK.dat" beside the library.
// It rearranges and restyles the built-in form by component name, in INI
// form, one section per component (the form's own object name for the form
// itself):
//
//   [BtnTalk]            a widget: Left, Top, Width, Height (pixels, in its
//   Visible=0            parent), Visible (0/1), Caption (buttons, labels)
//   [TimLogo]            a timer: Enabled (0/1), Interval (ms)
//   Enabled=1
//
// Handlers stay bound to the components by their names. Unknown components
// and keys are ignored; geometry outside 0 ... 10000 and intervals outside
// 10 ... 3,600,000 ms are ignored, so a damaged file cannot make the form
// unusable. Answers how many components were changed.
#include <QString>

class QWidget;

namespace vzsdk {

int ApplyLayoutFile(QWidget* form, const QString& file);

}  // namespace vzsdk
