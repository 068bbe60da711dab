#pragma once
// TImageButton: the operator form's picture button. It shows PicDefault,
// or PicDown while pressed or checked, with its caption drawn over the
// picture; without pictures it is a plain push button. Tag carries the
// command it sends (PTZ codes, colour numbers), Flag the step sign of the
// colour buttons (-1 or +1).
#include <QImage>
#include <QPushButton>

namespace vzsdk {

class TImageButton : public QPushButton {
  Q_OBJECT
 public:
  explicit TImageButton(const QString& name, const QString& caption, QWidget* parent);

  QImage PicDefault;
  QImage PicDown;
  QImage PicEnter;
  int Tag = 0;
  int Flag = 0;
  QColor FontColor = Qt::white;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace vzsdk
