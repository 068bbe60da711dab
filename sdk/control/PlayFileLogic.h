#pragma once
// The file player window's rules that need no window: pane counts, speed
// steps, which names are record files, the restricted path form, the seek
// bar's dead zone and markers, and the digital zoom's geometry. Plain
// functions over Qt's value types, tested without a window.
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <optional>

namespace vzsdk {

inline constexpr int kMaxFilePanes = 16;
inline constexpr int kFirstFastSpeed = 2;
inline constexpr int kLastFastSpeed = 32;

// Panes for n files played side by side: 1, 2, 4 (3-4), 9 (5-9), 16.
int PanesForFiles(int n);

// The next speed of a fast mode: 2, 4, 8, 16, 32, then 2 again.
int NextFastSpeed(int current);

// A record file name: ends in ".av", compared in lower case.
bool IsRecFileName(const QString& name);
// The record file names of a list, in order.
QStringList RecFileNames(const QStringList& names);

// The names of vzFile_PlayFile's argument: one per line (CR LF, LF or CR),
// empty lines dropped.
QStringList SplitFileNames(const QString& text);

// The restricted form of a path: separators become "/", and a drive letter
// becomes the first folder (D:\dir\file.av is /D/dir/file.av).
QString RestrictedPath(const QString& path);

// The file a host program was started with (its first argument), when it is
// an existing regular file named ".av"; nothing otherwise.
std::optional<QString> CommandLineRecFile(const QStringList& arguments);

// True when pos is within 1 % of max around the last reported position: the
// seek bar's own progress updates, not a move by the user.
bool InSeekDeadZone(qint64 pos, qint64 lastReported, qint64 max);

// Left edge of a mark under a bar: left + round(pos / max x width).
int MarkerLeft(int barLeft, qint64 pos, qint64 max, int barWidth);

// The zoom's selection after a move or resize inside a panel of the given
// size: at least 32 x 32, position and size rounded down to multiples of
// 16, and moved back inside the panel.
QRect SnapZoomSelection(const QRect& selection, const QSize& panel);

// The target rectangle for the zoom window's client area so that the
// selected part of the panel fills the client rectangle: the picture,
// scaled by client size / selection size, is placed so that the selection's
// corner lands on the client's corner. The renderer clips what lies outside.
QRect ZoomClientTarget(const QSize& panel, const QRect& selection, const QRect& client);

}  // namespace vzsdk
