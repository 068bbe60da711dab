#pragma once
// The rules of the embeddable control and its operator form that need no
// window: which pane grid a channel mask takes, audio masks of a channel,
// colour steps, the snapshot button's names, the automatic-scan command by
// firmware version and the preset pad's number. Tests drive them directly.
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <string>
#include <vector>

namespace vzsdk {

// The pane count the grid uses for `channels` channels: the smallest grid it
// offers that holds them all (1, 2, 4, 6, 8, 9, 10, 13, 16, 25, 36, 49, 64),
// so no channel is left without a pane; 1 for none, 64 at most.
int PaneCountForChannels(int channels);

// The channels of the set bits, lowest first.
std::vector<int> ChannelsOfMask(uint32_t mask);

// The 64-bit audio mask of one channel; 0 for a channel outside 0 ... 63
// (no shift ever overflows).
uint64_t ChannelAudioMask(int channel);

// A colour value after one step of the form's "-" or "+" button.
int ColourStep(int value, int sign);
int ClampColour(int value);

// The snapshot button's folder: root (a final "/" added when missing), then
// "<address>_<port>/". Empty when the address could name anything but one
// plain folder inside root (empty, ".", "..", holding "/" or "\" or a control
// character), so a host-given address never leads outside root.
std::string SnapshotFolderOf(const std::string& root, const std::string& address, int port);
// "<folder>yyyyMMdd_hhmmss_zzz.jpg" of `when`.
std::string SnapshotFileOf(const std::string& folder, const QDateTime& when);

// The firmware versions that take the automatic scan with a scan mode: the
// text ends in "02" and compares, byte by byte, greater than "V2.171.1848".
bool ScanTakesMode(const std::string& version);

// One command of the PTZ operation.
struct TPtzSend {
  int Cmd = 0;
  int Addr = 0;
  int Speed = 0;
  int Point = 0;
};

// The automatic-scan button after its down state became `down`: updates
// `scanMode` (0 none, 1 horizontal, 2 vertical, 3 both) for versions that take
// it and answers the command to send (33 start, 34 stop).
TPtzSend AutoScanSend(bool down, const std::string& version, int& scanMode);

// Scan mode after a press of the pad button with this tag: 2 for up/down
// (1, 3), 1 for left/right (5, 7), 0 for every other button.
int ScanModeOfTag(int tag);

// The preset pad's number: the trimmed text, digits only, 0 ... 256; false
// for anything else (nothing is sent).
bool ParsePresetPoint(const QString& text, int* point);

}  // namespace vzsdk
