#pragma once
// TDevControlPanel: the contents of the console's PnlDevControl, the
// pan/tilt/zoom head, lens, presets and picture colours of the channel in
// the selected pane. Controls and handlers carry the console form's names.
//
// Device commands never run on the GUI thread: each goes into the player's
// ordered queue (TDevCommandQueue), so a release always follows its press
// and presses made while a device is slow are neither lost nor reordered.
// The firmware version (for the axis-scan rule) is read once per connection
// through the same queue (DeviceConnected) and kept by record id. A
// multi-channel device is steered on the selected record's channel.
//
// GUI thread only; every member belongs to it.
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>

class QLabel;
class QLineEdit;
class QToolButton;

namespace vz {
class TDevCommandQueue;
}

// What the panel acts on: the selected pane's record.
struct TDevControlTarget {
  uint32_t Id = 0;  // 0: no record selected
  void* Player = nullptr;
  int32_t Chl = 0;
  std::string DevIP;
  bool Connected = false;
};

class TDevControlPanel : public QWidget {
  Q_OBJECT
 public:
  TDevControlPanel(vz::TDevCommandQueue& commands, QWidget* parent = nullptr);

  std::function<TDevControlTarget()> Selected;             // required
  std::function<void(const std::string& text)> LogAction;  // log kind 1; may be null

  // A record connected: its firmware version is read in its queue.
  void DeviceConnected(uint32_t id, void* player);
  // The firmware version read for a record ("" unknown).
  std::string VersionOf(uint32_t id) const;
  // Every ActState of the console (the status timer's too, once a second).
  // When the selected record or its connection changed: keypad hidden and
  // colours read from the player's copy of the configuration. Not on every
  // call: the once-a-second ActState would close the keypad under the
  // operator's fingers and put back values a colour press just changed.
  void ActState();
  int ScanAxis() const { return scanAxis_; }

  // ---- controls (names of the form)
  QToolButton *BtnPTZUp, *BtnPTZDown, *BtnPTZLeft, *BtnPTZRight, *BtnPTZLeftUp, *BtnPTZRightUp, *BtnPTZLeftDown,
      *BtnPTZRightDown, *BtnPTZIrisClose, *BtnPTZIrisOpen, *BtnPTZZoomIn, *BtnPTZZoomOut, *BtnPTZFocusNear,
      *BtnPTZFocusFar, *BtnPTZAuto, *BtnPTZSetPoint, *BtnPTZGoPoint;
  QWidget* PnlPTZSetGo;
  std::array<QToolButton*, 16> BtnPTZNumber{};  // "1" ... "16"
  QLineEdit* edtptzPoint;
  QToolButton* SpeedButton1;  // "OK"
  QLabel *lblBrightnessSize, *lblContrastSize, *lblSaturationSize, *lblHueSize, *lblSharpnessSize;
  QToolButton *BtnBrightnessDec, *BtnBrightnessAdd, *BtnContastDec, *BtnContastAdd, *BtnSaturationDec,
      *BtnSaturationAdd, *BtnHueDec, *BtnHueAdd, *BtnSharpnessDec, *BtnSharpnessAdd;
  QToolButton* BtnResetColor;

  // ---- handlers
  void BtnPTZLeftUpMouseDown(QToolButton* sender);
  void BtnPTZLeftUpMouseUp(QToolButton* sender);
  void BtnPTZAutoClick();
  void BtnPTZSetPointClick(QToolButton* sender);
  void SpeedButtonPTZSetGoClick(QToolButton* sender);
  void SpeedButton1Click();
  void PnlDevControlClick();
  void BtnBrightnessDecClick(QToolButton* sender);
  void BtnResetColorClick();

 protected:
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void BuildForm();
  // Queues vzNet_PTZControl on the target's channel.
  void SendPtz(const TDevControlTarget& t, int code, int preset, int axis);
  void SendColours(const TDevControlTarget& t, const std::array<int, 5>& values);
  QLabel* LabelOfTag(int tag) const;

  vz::TDevCommandQueue& commands_;
  int scanAxis_ = 0;  // 0 none, 1 horizontal, 2 vertical, 3 both; shared by all channels
  std::unordered_map<uint32_t, std::string> versions_;  // by record id
  uint32_t shownId_ = 0;   // the target the panel shows
  void* shownPlayer_ = nullptr;
  bool shownConnected_ = false;
};
