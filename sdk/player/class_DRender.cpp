/*
 * Turns decoded pictures into presented images. Render weaves two-field pictures and converts them
 * into the reusable back_ surface, either inline or on the conversion helper. Complete then draws
 * the overlays and the hook and publishes back_ to the shared slot for the GUI thread. A picture
 * left pending on the helper is finished by FinishPicture, which ShowPicture and Render both call
 * first, so pictures complete in arrival order. shown_ keeps the size and targets of each
 * channel's last picture, so Redraw can retarget without converting again.
 */
#include "class_DRender.h"

#include <QPainter>

#include <algorithm>
#include <utility>

#include "DspGeometry.h"
#include "class_DspPresenter.h"

namespace vz {

TRender::TRender(const TDspInfoLst* list, TRgbPath studio_path)
    : list_(list), converter_(studio_path), slot_(std::make_shared<TPresentSlot>()) {}

TRender::~TRender() {
  // The helper may still be writing into back_ with converter_.
  pending_.Job.Finish();
}

void TRender::SetPictureSize(int32_t width, int32_t height) {
  width_.store(width);
  height_.store(height);
  // The crop derived from the width replaces any factor set earlier with SetCropFactor.
  crop_.store(EdgeCropForWidth(width));
}

void TRender::SetDrawHook(TDrawHook hook) {
  std::lock_guard<std::mutex> hold(hook_lock_);
  hook_ = std::move(hook);
}

void TRender::SetTextItem(int index, const TTextParam& item) {
  if (index < 0 || index >= kTextItems) return;
  std::lock_guard<std::mutex> hold(items_lock_);
  text_items_[static_cast<size_t>(index)] = item;
}

TTextParam TRender::TextItem(int index) const {
  if (index < 0 || index >= kTextItems) return {};
  std::lock_guard<std::mutex> hold(items_lock_);
  return text_items_[static_cast<size_t>(index)];
}

void TRender::SetIndicatorItem(int index, const TTextParam& item) {
  if (index < 0 || index >= kIndicatorItems) return;
  std::lock_guard<std::mutex> hold(items_lock_);
  indicator_items_[static_cast<size_t>(index)] = item;
}

TTextParam TRender::IndicatorItem(int index) const {
  if (index < 0 || index >= kIndicatorItems) return {};
  std::lock_guard<std::mutex> hold(items_lock_);
  return indicator_items_[static_cast<size_t>(index)];
}

void TRender::SetOsdUpdater(TOsdUpdater updater) {
  std::lock_guard<std::mutex> hold(updater_lock_);
  updater_ = std::move(updater);
}

void TRender::ShowPicture(const TDecodedPicture& picture, const TFrameView& frame) {
  // The updater sets the overlays of this frame: the one before is drawn
  // with its own first.
  FinishPicture();
  {
    // The lock is held while the updater runs, so SetOsdUpdater waits for a running update to
    // return.
    std::lock_guard<std::mutex> hold(updater_lock_);
    if (updater_) {
      try {
        updater_(*this, frame);
      } catch (...) {
        // The overlays stay as they were; the picture is still shown.
      }
    }
  }
  // With no list given at construction, Render returns without drawing.
  Render(picture, frame.Head.Chl, list_);
}

void TRender::DrawOverlays(QPainter& painter, int32_t channel) {
  std::array<TTextParam, kTextItems> texts;
  std::array<TTextParam, kIndicatorItems> indicators;
  {
    std::lock_guard<std::mutex> hold(items_lock_);
    texts = text_items_;
    indicators = indicator_items_;
  }
  for (int i = 0; i < kTextItems; ++i)
    if (texts[static_cast<size_t>(i)].Visible) osd_.DrawText(painter, i, texts[static_cast<size_t>(i)]);
  for (const TTextParam& item : indicators)
    if (item.Visible) osd_.DrawIndicator(painter, item);
  std::lock_guard<std::mutex> hold(hook_lock_);
  if (!hook_) return;
  // save and restore bracket the hook, so pen, brush or transform changes it makes stay inside its
  // call.
  painter.save();
  try {
    hook_(&painter, channel);
  } catch (...) {
    // The owner's drawing must not end the decoding thread.
  }
  painter.restore();
}

void TRender::FinishPicture() {
  if (!pending_active_.load()) return;
  // Finish waits for the helper, so Converted is read only after the job's write; a failed
  // conversion is dropped without presenting.
  pending_.Job.Finish();
  pending_active_.store(false);
  const int32_t w = pending_.Picture.Width;
  const int32_t h = pending_.Picture.Height;
  if (pending_.Converted) Complete(w, h, pending_.Channel, pending_.List);
}

void TRender::Render(const TDecodedPicture& picture, int32_t channel, const TDspInfoLst* list) {
  FinishPicture();  // pictures are shown in the order they came
  if (!list || picture.Width <= 0 || picture.Height <= 0) return;
  const TDecodedPicture* source = &picture;
  TDecodedPicture woven;
  if (IsTwoFieldWidth(picture.Width)) {
    if (!weaver_.Weave(picture, woven)) return;
    source = &woven;
  }
  const int w = source->Width;
  const int h = source->Height;
  // The surface grows to the largest picture and is reused.
  if (back_.isNull() || back_.width() < w || back_.height() < h) {
    back_ = QImage(std::max(w, back_.width()), std::max(h, back_.height()), QImage::Format_RGB32);
    if (back_.isNull()) return;
  }
  uint8_t* const bits = back_.bits();  // detaches here, not on the helper
  const int stride = static_cast<int>(back_.bytesPerLine());
  // A large picture goes to the helper only when it can be copied into pending_.Picture, so the
  // caller's buffers may be reused after return. If staging fails, the picture is converted
  // inline.
  if (late_finish_.load() && TYuvToRgb::Large(w, h) && stage_.Stage(*source, pending_.Picture)) {
    pending_.Channel = channel;
    pending_.List = list;
    pending_.Converted = false;
    // pending_ is filled before Start queues the job, and the helper writes only Converted until
    // Finish.
    pending_.Job = TConvertPool::Start([this, bits, stride] {
      pending_.Converted = converter_.ConvertWhole(pending_.Picture, bits, stride);
    });
    pending_active_.store(true);
    return;
  }
  // A failed conversion drops the picture.
  if (!converter_.Convert(*source, bits, stride)) return;
  Complete(w, h, channel, list);
}

void TRender::Complete(int32_t w, int32_t h, int32_t channel, const TDspInfoLst* list) {
  {
    QPainter painter(&back_);
    painter.setClipRect(QRect(0, 0, w, h));
    DrawOverlays(painter, channel);
  }
  const QRect shown = CropSourceRect(w, h, crop_.load());
  uint64_t list_seq = 0;
  std::vector<TPresentTarget> targets = TargetsOf(channel, list, w, h, &list_seq);
  // Recorded before publishing, for Redraw.
  shown_[channel] = TShown{w, h, targets};
  rendered_.fetch_add(1);
  bool skipped = false;
  // Publish swaps back_ with the slot's previous image of this channel. back_ then holds an older
  // or null image, which the next Render reuses or regrows.
  const bool post = slot_->Publish(channel, back_, QSize(w, h), shown, list, std::move(targets), list_seq, &skipped);
  // The list is never null here: Render returns early without one, and pending_.List is set only
  // from a non-null list.
  if (skipped) list->CountSkipped();
  // A false result means a flush is already posted, and that flush takes this picture too.
  if (post) TDspPresenter::Post(slot_);
}

std::vector<TPresentTarget> TRender::TargetsOf(int32_t channel, const TDspInfoLst* list, int32_t w, int32_t h,
                                               uint64_t* list_seq) const {
  const bool equal = equal_scaling_.load();
  std::vector<TPresentTarget> targets;
  for (const TDspTarget& t : list->ForChannel(channel, list_seq))
    targets.push_back(TPresentTarget{t.Record, t.DspHandle, FitTargetRect(t.DspRect, w, h, equal)});
  return targets;
}

uint64_t TRender::SkippedCount() const { return slot_->SkippedCount(); }

void TRender::Redraw(int32_t channel, const TDspInfoLst* list) {
  auto it = shown_.find(channel);
  if (list == nullptr || it == shown_.end()) return;
  uint64_t list_seq = 0;
  std::vector<TPresentTarget> targets = TargetsOf(channel, list, it->second.Width, it->second.Height, &list_seq);
  const auto same = [](const TPresentTarget& a, const TPresentTarget& b) {
    return a.Record == b.Record && a.DspHandle == b.DspHandle && a.Target == b.Target;
  };
  // Retargeting happens only when record, handle or rectangle differ from those shown last.
  if (std::equal(targets.begin(), targets.end(), it->second.Targets.begin(), it->second.Targets.end(), same)) return;
  it->second.Targets = targets;
  if (slot_->Retarget(channel, list, std::move(targets), list_seq)) TDspPresenter::Post(slot_);
}

QImage TRender::Capture() const {
  QSize size;
  QRect shown;
  const QImage latest = slot_->LatestAny(&size, &shown);
  if (latest.isNull() || size.isEmpty()) return QImage();
  // The surface can be larger than the picture, so the copy is trimmed to the picture size: a
  // 704x576 picture held in a 1280x720 surface comes back as 704x576.
  if (shown == QRect(QPoint(0, 0), size)) return latest.copy(QRect(QPoint(0, 0), size));
  QImage out(size, QImage::Format_RGB32);
  if (out.isNull()) return QImage();
  QPainter painter(&out);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
  // The cropped part is scaled up to the full picture size.
  painter.drawImage(QRectF(QPointF(0, 0), QSizeF(size)), latest, QRectF(shown));
  return out;
}

}  // namespace vz
