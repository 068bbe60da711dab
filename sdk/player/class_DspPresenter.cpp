/*
 * Carries finished pictures from decoding threads to the GUI thread. TPresentSlot is the handoff:
 * under its lock it keeps the newest image per channel and the pending target lists. Publish and
 * Retarget return true only when no flush is outstanding, so callers post one flush per batch. On
 * the GUI thread, Flush turns pending lists into per-widget layers naming slot, channel and
 * rectangle, and an event filter on each widget draws those layers on top after the widget paints
 * itself. Forget and ForgetList queue removals, and each list's removal count lets Flush discard
 * targets read before a removal.
 */
#include "class_DspPresenter.h"

#include <QApplication>
#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <utility>

namespace vz {

bool TPresentSlot::Publish(int32_t channel, QImage& back, const QSize& picture,
                           const QRect& source, const void* list,
                           std::vector<TPresentTarget> targets, uint64_t list_seq, bool* skipped) {
  std::lock_guard<std::mutex> hold(lock_);
  TChannelPicture& pic = pictures_[channel];
  // Skipped means the channel's previous picture had targets and no flush took it before this one
  // replaced it.
  if (skipped) *skipped = pic.Undrawn;
  if (pic.Undrawn) skipped_.fetch_add(1, std::memory_order_relaxed);
  // A picture with no targets is never counted as skipped later.
  pic.Undrawn = !targets.empty();
  // The caller's surface receives the slot's previous image of this channel: a null image the
  // first time.
  pic.Image.swap(back);
  pic.Picture = picture;
  pic.Source = source;
  last_channel_ = channel;
  // Pending targets per channel are replaced, so a flush sees only the newest target list.
  pending_[channel] = TPending{list, channel, list_seq, std::move(targets)};
  if (flush_posted_) return false;
  flush_posted_ = true;
  return true;
}

bool TPresentSlot::Retarget(int32_t channel, const void* list, std::vector<TPresentTarget> targets,
                            uint64_t list_seq) {
  std::lock_guard<std::mutex> hold(lock_);
  // A channel that never had a picture has nothing to retarget.
  if (pictures_.find(channel) == pictures_.end()) return false;
  pending_[channel] = TPending{list, channel, list_seq, std::move(targets)};
  if (flush_posted_) return false;
  flush_posted_ = true;
  return true;
}

QImage TPresentSlot::Latest(int32_t channel, QRect* source) const {
  std::lock_guard<std::mutex> hold(lock_);
  auto it = pictures_.find(channel);
  if (it == pictures_.end()) return QImage();
  if (source) *source = it->second.Source;
  return it->second.Image;
}

QImage TPresentSlot::LatestAny(QSize* picture, QRect* source) const {
  std::lock_guard<std::mutex> hold(lock_);
  auto it = pictures_.find(last_channel_);
  if (it == pictures_.end()) return QImage();
  if (picture) *picture = it->second.Picture;
  if (source) *source = it->second.Source;
  return it->second.Image;
}

std::vector<TPresentSlot::TPending> TPresentSlot::TakePending() {
  std::lock_guard<std::mutex> hold(lock_);
  std::vector<TPending> out;
  out.reserve(pending_.size());
  for (auto& [channel, p] : pending_) {
    auto pic = pictures_.find(channel);
    // Taken pictures count as drawn; resetting flush_posted_ makes the next Publish post again.
    if (pic != pictures_.end()) pic->second.Undrawn = false;
    out.push_back(std::move(p));
  }
  pending_.clear();
  flush_posted_ = false;
  return out;
}

namespace {

// Everything below lives on the GUI thread only.

struct TLayer {
  // List and Record identify a layer. Flush moves a record's layer off other widgets and updates
  // an existing one, so at most one layer exists per pair.
  const void* List;
  const TDspInfo* Record;
  int32_t Channel;
  std::shared_ptr<TPresentSlot> Slot;
  QRect Target;
};

struct TWidgetLayers {
  // Becomes null when the widget is destroyed, so RemoveLayers then skips the repaint.
  QPointer<QWidget> Widget;
  std::vector<TLayer> Layers;
};

class TPaintFilter : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override;
};

struct TGuiState {
  QPointer<TPaintFilter> Filter;
  std::map<QWidget*, TWidgetLayers> Widgets;
  // Records removed from their lists, with the list's removal count after
  // the removal: targets read before it are stale.
  std::map<std::pair<const void*, const TDspInfo*>, uint64_t> Removed;
  // Read by FlushCount.
  uint64_t Flushes = 0;
  // Set while the filter forwards a paint event to the widget itself, so that inner event passes
  // through unfiltered.
  bool InPaint = false;
};

TGuiState& Gui() {
  static TGuiState state;
  return state;
}

QApplication* App() { return qobject_cast<QApplication*>(QCoreApplication::instance()); }

TPaintFilter* Filter() {
  TGuiState& g = Gui();
  // Parented to the application, so it lives with it; it is created again if it was destroyed.
  if (!g.Filter) g.Filter = new TPaintFilter(QCoreApplication::instance());
  return g.Filter;
}

TWidgetLayers& LayersOf(QWidget* w) {
  TGuiState& g = Gui();
  auto it = g.Widgets.find(w);
  if (it != g.Widgets.end()) return it->second;
  TWidgetLayers& entry = g.Widgets[w];
  entry.Widget = w;
  w->installEventFilter(Filter());
  // The widget is keyed by raw pointer, so its entry is erased on destruction; the connection's
  // context is the filter.
  QObject::connect(w, &QObject::destroyed, Filter(), [w] { Gui().Widgets.erase(w); });
  return entry;
}

// Removes the layers for which pred(widget, layer) holds and repaints where
// they were.
template <typename Pred>
void RemoveLayers(Pred pred) {
  for (auto& [w, entry] : Gui().Widgets) {
    auto& layers = entry.Layers;
    for (auto it = layers.begin(); it != layers.end();) {
      if (pred(w, *it)) {
        // Repainting where the layer was shows the widget's own content again.
        if (entry.Widget) entry.Widget->update(it->Target);
        it = layers.erase(it);
      } else {
        ++it;
      }
    }
  }
}

// The shortest time between two flushes of one slot: a refresh of the
// primary screen (60 Hz when it does not say).
int64_t RefreshNs() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  const qreal hz = screen ? screen->refreshRate() : 0;
  // For example, 60 Hz gives 16666666 ns; a rate of 0 or below 1 falls back to 60 Hz.
  return static_cast<int64_t>(1e9 / (hz >= 1 ? hz : 60));
}

int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void Flush(const std::shared_ptr<TPresentSlot>& slot);

// Flushes now, or once a refresh interval has passed since the slot's last
// flush; meanwhile the slot's flush stays posted, so the decoding thread
// only replaces its pictures.
void FlushPaced(const std::shared_ptr<TPresentSlot>& slot) {
  // For example, with a last flush at 0, a 16.67 ms refresh and now at 10 ms, wait is 6.67 ms and
  // rounds up to a 7 ms timer.
  const int64_t wait = slot->LastFlushNs() + RefreshNs() - NowNs();
  if (wait > 0) {
    // Rounded up so the timer never fires before the interval ends.
    const int ms = static_cast<int>((wait + 999999) / 1000000);
    QTimer::singleShot(ms, Qt::PreciseTimer, Filter(), [slot] { Flush(slot); });
    return;
  }
  Flush(slot);
}

void Flush(const std::shared_ptr<TPresentSlot>& slot) {
  TGuiState& g = Gui();
  ++g.Flushes;
  slot->SetLastFlushNs(NowNs());
  for (TPresentSlot::TPending& p : slot->TakePending()) {
    const void* list = p.List;
    // Layers of this list and channel whose record is no longer among the
    // channel's targets go.
    RemoveLayers([&](QWidget*, const TLayer& l) {
      if (l.List != list || l.Channel != p.Channel) return false;
      return std::none_of(p.Targets.begin(), p.Targets.end(),
                          [&](const TPresentTarget& t) { return t.Record == l.Record; });
    });
    for (const TPresentTarget& t : p.Targets) {
      auto removed = g.Removed.find({list, t.Record});
      if (removed != g.Removed.end()) {
        // For example, a removal that left the count at 5 skips targets read with ListSeq 4. A
        // target read at 5 came after it, so the record was added again and the entry is dropped.
        if (p.ListSeq < removed->second) continue;  // read before its removal
        g.Removed.erase(removed);
      }
      // For an unknown handle w is null, so the removal below clears the record's layers on every
      // widget.
      QWidget* w = QWidget::find(static_cast<WId>(t.DspHandle));
      // A record moved to another widget leaves its old one.
      RemoveLayers([&](QWidget* owner, const TLayer& l) {
        return owner != w && l.List == list && l.Record == t.Record;
      });
      if (!w) continue;
      TWidgetLayers& entry = LayersOf(w);
      auto it = std::find_if(entry.Layers.begin(), entry.Layers.end(), [&](const TLayer& l) {
        return l.List == list && l.Record == t.Record;
      });
      if (it == entry.Layers.end()) {
        entry.Layers.push_back(TLayer{list, t.Record, p.Channel, slot, t.Target});
        w->update(t.Target);
      } else {
        // A moved layer repaints its old rectangle as well as the new one.
        if (it->Target != t.Target) w->update(it->Target);
        it->Channel = p.Channel;
        it->Slot = slot;
        it->Target = t.Target;
        w->update(t.Target);
      }
    }
    // Removals this flush has seen past are settled.
    for (auto it = g.Removed.begin(); it != g.Removed.end();) {
      // Only removals of this list at or below the flushed sequence are settled.
      const bool settled = it->first.first == list && it->second <= p.ListSeq;
      it = settled ? g.Removed.erase(it) : std::next(it);
    }
  }
}

bool TPaintFilter::eventFilter(QObject* watched, QEvent* event) {
  TGuiState& g = Gui();
  if (event->type() != QEvent::Paint || g.InPaint) return false;
  auto* w = qobject_cast<QWidget*>(watched);
  auto found = g.Widgets.find(w);
  if (!w || found == g.Widgets.end() || found->second.Layers.empty()) return false;
  // The widget paints itself first; the pictures go on top, as a blit
  // into its window would.
  g.InPaint = true;
  // Calling event directly lets the widget paint; returning true keeps Qt from delivering the
  // event again.
  static_cast<QObject*>(w)->event(event);
  g.InPaint = false;
  const QRegion region = static_cast<QPaintEvent*>(event)->region();
  QPainter painter(w);
  painter.setClipRegion(region);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
  // The first listed target ends on top.
  const std::vector<TLayer> layers = found->second.Layers;
  for (auto it = layers.rbegin(); it != layers.rend(); ++it) {
    if (!region.intersects(it->Target)) continue;
    QRect source;
    const QImage image = it->Slot->Latest(it->Channel, &source);
    // Layers with no image yet, or with an empty source or target, are skipped.
    if (image.isNull() || source.isEmpty() || it->Target.isEmpty()) continue;
    painter.drawImage(QRectF(it->Target), image, QRectF(source));
  }
  return true;
}

template <typename F>
void OnGui(F&& f) {
  QCoreApplication* app = App();
  if (!app) return;
  // Queued to the application object's thread, so f runs on the GUI thread later, even when called
  // from it.
  QMetaObject::invokeMethod(app, std::forward<F>(f), Qt::QueuedConnection);
}

}  // namespace

void TDspPresenter::Post(const std::shared_ptr<TPresentSlot>& slot) {
  if (!App()) {
    // Without an application the pending lists are dropped, which resets flush_posted_ so
    // publishing can continue.
    slot->TakePending();  // nothing to present into; keep only the pictures
    return;
  }
  OnGui([slot] { FlushPaced(slot); });
}

void TDspPresenter::Forget(const void* list, const TDspInfo* record, uint64_t list_seq) {
  OnGui([list, record, list_seq] {
    // The removal count is stored first, so a flush still carrying targets read before it skips
    // that record.
    Gui().Removed[{list, record}] = list_seq;
    RemoveLayers([&](QWidget*, const TLayer& l) { return l.List == list && l.Record == record; });
  });
}

void TDspPresenter::ForgetList(const void* list) {
  OnGui([list] {
    TGuiState& g = Gui();
    for (auto it = g.Removed.begin(); it != g.Removed.end();)
      it = it->first.first == list ? g.Removed.erase(it) : std::next(it);
    // All removals and layers of the list go; later flushes of the list start afresh.
    RemoveLayers([&](QWidget*, const TLayer& l) { return l.List == list; });
  });
}

int TDspPresenter::LayerCount(uint64_t dsp_handle) {
  // Reads GUI state directly, so it belongs on the GUI thread.
  QWidget* w = QWidget::find(static_cast<WId>(dsp_handle));
  auto it = Gui().Widgets.find(w);
  return it == Gui().Widgets.end() ? 0 : static_cast<int>(it->second.Layers.size());
}

uint64_t TDspPresenter::FlushCount() { return Gui().Flushes; }

}  // namespace vz
