/*
 * Makes a maximised borderless black dialog the live player's display target for one channel. At
 * construction it registers its native window handle and the whole client rectangle with
 * vzNet_AddDspInfo. Resizes update the stored rectangle and keep the next-channel button 8 pixels
 * from the top-right corner. Stepping the channel re-registers the target and sets the audio mask
 * to that one channel. Esc, double-click, done() and the destructor all lead to RemoveTarget,
 * which deregisters only while registered_ is set.
 */
#include "class_FFullScreenPlay.h"

#include <QKeyEvent>
#include <QToolButton>

#include "LangForm.h"
#include "SdkLang.h"

namespace vzsdk {

TFFullScreenPlay::TFFullScreenPlay(vzNetHandle player, int32_t channel, int32_t channelCount, QWidget* parent)
    : QDialog(parent, Qt::FramelessWindowHint), player_(player), channelCount_(channelCount) {
  setObjectName(QStringLiteral("FFullScreenPlay"));
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::black);
  setPalette(pal);
  setAutoFillBackground(true);
  setWindowState(Qt::WindowMaximized);
  BtnNextChl = new QToolButton(this);
  BtnNextChl->setObjectName(QStringLiteral("BtnNextChl"));
  // Our own "next" glyph: two chevrons.
  BtnNextChl->setText(QStringLiteral("\u00BB"));
  BtnNextChl->setFixedSize(32, 32);
  BtnNextChl->setVisible(channelCount_ > 1);
  connect(BtnNextChl, &QToolButton::clicked, this, &TFFullScreenPlay::BtnNextChlClick);
  new TLangForm(this, &SdkLangMgr());

  // winId() makes the dialog a native window, so the handle exists before the player is given it.
  target_.DspHandle = static_cast<uint64_t>(winId());
  target_.Channel = channel;
  target_.DspRect = vzRect{0, 0, width(), height()};
  // registered_ is set only when the add returns non-zero, so a failed add is never deleted later.
  if (player_ != nullptr) registered_ = vzNet_AddDspInfo(player_, &target_) != 0;
}

TFFullScreenPlay::~TFFullScreenPlay() { RemoveTarget(); }

void TFFullScreenPlay::RemoveTarget() {
  if (!registered_) return;
  registered_ = false;
  vzNet_DelDspInfo(player_, &target_);
}

void TFFullScreenPlay::BtnNextChlClick() {
  if (channelCount_ <= 1) return;
  // The target moves to the next channel: taken off and put back, as the
  // player sorts its targets by channel when they are added.
  const bool wasRegistered = registered_;
  RemoveTarget();
  // Wraps round: with 4 channels, channel 3 becomes (3 + 1) % 4 = 0.
  target_.Channel = (target_.Channel + 1) % channelCount_;
  if (wasRegistered) registered_ = vzNet_AddDspInfo(player_, &target_) != 0;
  const int32_t c = target_.Channel;
  // The audio mask is split into two 32-bit halves. Channel 5 gives low 0x20 and high 0, channel
  // 33 gives low 0 and high 0x2, and a channel of 64 or more gives 0 in both halves.
  const uint32_t low = c < 32 ? (1u << c) : 0u;
  const uint32_t high = c >= 32 && c < 64 ? (1u << (c - 32)) : 0u;
  if (player_ != nullptr) vzNet_AudioPlayMask(player_, low, high);
}

void TFFullScreenPlay::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape) {
    reject();
    return;
  }
  QDialog::keyPressEvent(e);
}

void TFFullScreenPlay::mouseDoubleClickEvent(QMouseEvent* e) {
  (void)e;
  reject();
}

void TFFullScreenPlay::resizeEvent(QResizeEvent* e) {
  QDialog::resizeEvent(e);
  // The target always covers the whole client area from origin 0,0.
  target_.DspRect = vzRect{0, 0, width(), height()};
  BtnNextChl->move(width() - BtnNextChl->width() - 8, 8);
}

void TFFullScreenPlay::done(int r) {
  // The target goes before QDialog::done. The destructor's later RemoveTarget then returns at
  // once, because registered_ is already false.
  RemoveTarget();
  QDialog::done(r);
}

}  // namespace vzsdk
