#pragma once
// The console's skin: the colours of "Image/Skin.ini" (section "Skin") and
// the button pictures "<name>_PicDefault.png", "_PicDown.png" and
// "_PicEnter.png" from the same folder. Missing files leave the built-in
// look; a picture that does not load is skipped. GUI thread only.
#include <QColor>
#include <QString>

class QWidget;

struct TConsoleSkin {
  QColor BGColor{0, 0, 0};
  QColor PlayColor{0, 0, 0};
  QColor FontColor{255, 255, 255};
  QColor FontColor1{255, 255, 255};
  QString Folder;  // "/"-ended; "" when no skin folder was found

  // The first "Image/" folder holding Skin.ini: the program folder's, the
  // executable's, then the installed share/vzSurveillance/Image.
  static QString FindFolder();
  // Reads the colours from folder's Skin.ini (defaults where absent).
  static TConsoleSkin Load(const QString& folder);
  // Every QToolButton below form whose object name has a picture gets it as
  // its icon (normal, hover, checked states). Returns how many did.
  int ApplyButtonImages(QWidget* form) const;
};
