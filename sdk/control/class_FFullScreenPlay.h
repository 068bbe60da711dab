#pragma once
// TFFullScreenPlay: a live player's picture on a whole screen, for the
// device configuration dialog. A maximised borderless black window that is
// the player's display target for one channel; double-click or Esc closes
// it. On a device with more than one channel a button steps to the next
// channel (after the last, back to 0) and lets only that channel's sound
// play. Closing removes the target. GUI thread only; tests call the
// handlers without exec().
#include <QDialog>

#include "vzSDK.h"

class QToolButton;

namespace vzsdk {

class TFFullScreenPlay : public QDialog {
  Q_OBJECT

 public:
  TFFullScreenPlay(vzNetHandle player, int32_t channel, int32_t channelCount, QWidget* parent = nullptr);
  ~TFFullScreenPlay() override;

  QToolButton* BtnNextChl;

  void BtnNextChlClick();
  int32_t Channel() const { return target_.Channel; }
  const vzDspInfo& Target() const { return target_; }

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void done(int r) override;

 private:
  void RemoveTarget();

  vzNetHandle player_;
  int32_t channelCount_;
  vzDspInfo target_{};
  bool registered_ = false;
};

}  // namespace vzsdk
