#pragma once
// TElideLabel: a one-line label that never asks for more width than its
// layout gives it. A text longer than the label ends in "..." and the whole
// text shows as the label's tool tip. GUI thread only.
#include <QLabel>

class TElideLabel : public QLabel {
 public:
  explicit TElideLabel(QWidget* parent = nullptr);

  // True when the current text does not fit the label's width.
  bool IsElided() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool event(QEvent* event) override;
};
