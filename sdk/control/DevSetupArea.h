#pragma once
// What the motion and privacy pages share about their rectangle editor:
// the black preview panel, placing the editor from a record, showing and
// hiding it, and reading it back in main-stream pixels.
#include "DevSetupRules.h"

class QWidget;

namespace vzsdk {

class TFDevSetup_Area;

QWidget* MakePreviewPanel(QWidget* parent, const char* name);
// From the fractions on devices that store them, else from the pixels
// scaled by panel size / picture size.
void PlaceArea(TFDevSetup_Area& area, bool fractional, const TAreaRect& pixels, float fl, float ft, float fr,
               float fb, int picW, int picH);
// Shows or hides the editor: a shown editor outside the panel goes to 0, one
// as large as the panel is made 64 pixels wide or high.
void ShowArea(TFDevSetup_Area& area, bool on);
// The editor in main-stream pixels.
TAreaRect AreaOnPicture(const TFDevSetup_Area& area, int picW, int picH);

}  // namespace vzsdk
