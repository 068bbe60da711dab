#pragma once
// Small images the dialogs draw themselves (no image files needed).
#include <QIcon>

namespace vz {

// 16x16: a hollow box (off) or a green box with a tick (on).
QIcon BoolIcon(bool on);

}  // namespace vz
