/*
 * Builds the device control panel in code: a PTZ pad with a scan toggle, lens rows, preset SET and
 * GO with a floating numeric keypad, and five colour rows with a reset. Each action that sends a
 * command first asks Selected for the current target, and does nothing unless it has a nonzero Id
 * and is connected. Commands then go to the player through the command queue. Buttons carry their
 * SDK code or colour row in the property "Tag", and the sign of a colour step in "Flag". ActState
 * reloads the colour labels only when the selected record, player or connection changes.
 */
#include "DevControlPanel.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cstring>

#include "DevControlRules.h"
#include "class_DevCommandQueue.h"
#include "vzSDK.h"

namespace {

// A button whose down state only the panel sets (a click does not toggle it).
class TLatchButton : public QToolButton {
 public:
  using QToolButton::QToolButton;

 protected:
  // Empty so a click never toggles the checked state; only setChecked from the panel moves it.
  void nextCheckState() override {}
};

// Only latched buttons are made checkable here; a plain button that must toggle is made checkable
// by its caller.
QToolButton* MakeBtn(QWidget* parent, const char* name, const QString& caption, int tag, bool latch = false) {
  QToolButton* b = latch ? new TLatchButton(parent) : new QToolButton(parent);
  b->setObjectName(name);
  b->setText(caption);
  b->setProperty("Tag", tag);
  b->setMinimumSize(30, 26);
  b->setCheckable(latch);
  return b;
}

QLabel* MakeLbl(QWidget* parent, const char* name, const QString& text) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(name);
  return l;
}

// Clamps before narrowing, so a value never wraps: 300 gives 255 and -4 gives 0.
uint8_t Byte(int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }

}  // namespace

TDevControlPanel::TDevControlPanel(vz::TDevCommandQueue& commands, QWidget* parent)
    : QWidget(parent), commands_(commands) {
  setObjectName("DevControl");
  BuildForm();
  // Framed buttons; a latched direction (the scan axis) shows as pressed.
  setStyleSheet(
      "QToolButton { border: 1px solid palette(mid); border-radius: 3px; padding: 2px 8px; }"
      "QToolButton:checked, QToolButton:pressed { background: #2a6db0; color: white; }"
      "QWidget#PnlPTZSetGo { background: #1e2a36; border: 1px solid #7f8c99; }"
      "QWidget#PnlPTZSetGo QToolButton { color: white; }"
      "QWidget#PnlPTZSetGo QLineEdit { background: white; color: black; }");
}

void TDevControlPanel::BuildForm() {
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(2, 2, 2, 2);
  root->setSpacing(4);

  // Direction pad: the scan toggle in the middle.
  auto* pad = new QGridLayout;
  pad->setSpacing(2);
  // Each direction and lens tag is the start code sent on press; release sends tag plus one, so
  // these codes are all odd.
  BtnPTZLeftUp = MakeBtn(this, "BtnPTZLeftUp", QStringLiteral("\u2196"), 9);
  // The four axis directions are latched so the scan axis can show them as down while no mouse
  // button is held.
  BtnPTZUp = MakeBtn(this, "BtnPTZUp", QStringLiteral("\u25B2"), 1, true);
  BtnPTZRightUp = MakeBtn(this, "BtnPTZRightUp", QStringLiteral("\u2197"), 11);
  BtnPTZLeft = MakeBtn(this, "BtnPTZLeft", QStringLiteral("\u25C0"), 5, true);
  BtnPTZAuto = MakeBtn(this, "BtnPTZAuto", tr("Auto"), 33);
  // Checkable but not latched, so a click toggles it before BtnPTZAutoClick reads its state.
  BtnPTZAuto->setCheckable(true);
  BtnPTZRight = MakeBtn(this, "BtnPTZRight", QStringLiteral("\u25B6"), 7, true);
  BtnPTZLeftDown = MakeBtn(this, "BtnPTZLeftDown", QStringLiteral("\u2199"), 13);
  BtnPTZDown = MakeBtn(this, "BtnPTZDown", QStringLiteral("\u25BC"), 3, true);
  BtnPTZRightDown = MakeBtn(this, "BtnPTZRightDown", QStringLiteral("\u2198"), 15);
  const QToolButton* grid[3][3] = {{BtnPTZLeftUp, BtnPTZUp, BtnPTZRightUp},
                                   {BtnPTZLeft, BtnPTZAuto, BtnPTZRight},
                                   {BtnPTZLeftDown, BtnPTZDown, BtnPTZRightDown}};
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) {
      // The cast only undoes the const of the local grid; the buttons themselves are not const.
      auto* b = const_cast<QToolButton*>(grid[row][col]);
      b->setMinimumSize(46, 34);
      pad->addWidget(b, row, col);
    }
  auto* padRow = new QHBoxLayout;
  padRow->addStretch(1);
  padRow->addLayout(pad);
  padRow->addStretch(1);
  root->addLayout(padRow);

  // Lens rows: "-" and "+" beside their names.
  auto* lens = new QGridLayout;
  lens->setSpacing(2);
  BtnPTZIrisClose = MakeBtn(this, "BtnPTZIrisClose", "-", 17);
  BtnPTZIrisOpen = MakeBtn(this, "BtnPTZIrisOpen", "+", 19);
  BtnPTZZoomIn = MakeBtn(this, "BtnPTZZoomIn", "-", 21);
  BtnPTZZoomOut = MakeBtn(this, "BtnPTZZoomOut", "+", 23);
  BtnPTZFocusNear = MakeBtn(this, "BtnPTZFocusNear", "-", 25);
  BtnPTZFocusFar = MakeBtn(this, "BtnPTZFocusFar", "+", 27);
  const struct {
    const char* name;
    QString text;
    QToolButton *dec, *add;
  } lensRows[] = {{"lblIris", tr("Iris"), BtnPTZIrisClose, BtnPTZIrisOpen},
                  {"lblZoom", tr("Zoom"), BtnPTZZoomIn, BtnPTZZoomOut},
                  {"lblFocus", tr("Focus"), BtnPTZFocusNear, BtnPTZFocusFar}};
  int row = 0;
  for (const auto& l : lensRows) {
    lens->addWidget(l.dec, row, 0);
    lens->addWidget(MakeLbl(this, l.name, l.text), row, 1, Qt::AlignCenter);
    lens->addWidget(l.add, row, 2);
    ++row;
  }
  root->addLayout(lens);

  for (QToolButton* b : {BtnPTZUp, BtnPTZDown, BtnPTZLeft, BtnPTZRight, BtnPTZLeftUp, BtnPTZRightUp, BtnPTZLeftDown,
                         BtnPTZRightDown, BtnPTZIrisClose, BtnPTZIrisOpen, BtnPTZZoomIn, BtnPTZZoomOut,
                         BtnPTZFocusNear, BtnPTZFocusFar}) {
    // Press starts a movement and release stops it, so a direction moves only while the button is
    // held.
    connect(b, &QToolButton::pressed, this, [this, b] { BtnPTZLeftUpMouseDown(b); });
    connect(b, &QToolButton::released, this, [this, b] { BtnPTZLeftUpMouseUp(b); });
  }
  connect(BtnPTZAuto, &QToolButton::clicked, this, [this] { BtnPTZAutoClick(); });

  // Presets.
  auto* presets = new QHBoxLayout;
  BtnPTZSetPoint = MakeBtn(this, "BtnPTZSetPoint", "SET", vz::kPtzSetPoint);
  BtnPTZGoPoint = MakeBtn(this, "BtnPTZGoPoint", "GO", vz::kPtzGoPoint);
  presets->addWidget(MakeLbl(this, "lblPreset", tr("Preset")));
  presets->addWidget(BtnPTZSetPoint);
  presets->addWidget(BtnPTZGoPoint);
  presets->addStretch(1);
  root->addLayout(presets);
  for (QToolButton* b : {BtnPTZSetPoint, BtnPTZGoPoint})
    connect(b, &QToolButton::clicked, this, [this, b] { BtnPTZSetPointClick(b); });

  // Colours: name, "-", value, "+".
  auto* colours = new QGridLayout;
  colours->setSpacing(2);
  const struct {
    const char *caption, *label, *dec, *add;
    QLabel** value;
    QToolButton **decBtn, **addBtn;
  } rows[] = {
      {"Brightness", "lblBrightnessSize", "BtnBrightnessDec", "BtnBrightnessAdd", &lblBrightnessSize,
       &BtnBrightnessDec, &BtnBrightnessAdd},
      {"Contrast", "lblContrastSize", "BtnContastDec", "BtnContastAdd", &lblContrastSize, &BtnContastDec,
       &BtnContastAdd},
      {"Saturation", "lblSaturationSize", "BtnSaturationDec", "BtnSaturationAdd", &lblSaturationSize,
       &BtnSaturationDec, &BtnSaturationAdd},
      {"Hue", "lblHueSize", "BtnHueDec", "BtnHueAdd", &lblHueSize, &BtnHueDec, &BtnHueAdd},
      {"Sharpness", "lblSharpnessSize", "BtnSharpnessDec", "BtnSharpnessAdd", &lblSharpnessSize, &BtnSharpnessDec,
       &BtnSharpnessAdd},
  };
  row = 0;
  for (const auto& r : rows) {
    // The row number plus one is the tag that LabelOfTag maps back to the row's value label, so
    // the order of rows and the cases there must match.
    const int tag = row + 1;
    *r.value = MakeLbl(this, r.label, "128");
    (*r.value)->setAlignment(Qt::AlignCenter);
    (*r.value)->setMinimumWidth(36);
    *r.decBtn = MakeBtn(this, r.dec, "-", tag);
    *r.addBtn = MakeBtn(this, r.add, "+", tag);
    (*r.decBtn)->setProperty("Flag", -1);
    (*r.addBtn)->setProperty("Flag", 1);
    colours->addWidget(MakeLbl(this, (std::string("lbl") + r.caption).c_str(), tr(r.caption)), row, 0);
    colours->addWidget(*r.decBtn, row, 1);
    colours->addWidget(*r.value, row, 2);
    colours->addWidget(*r.addBtn, row, 3);
    for (QToolButton* b : {*r.decBtn, *r.addBtn})
      connect(b, &QToolButton::clicked, this, [this, b] { BtnBrightnessDecClick(b); });
    ++row;
  }
  root->addLayout(colours);
  BtnResetColor = MakeBtn(this, "BtnResetColor", tr("Reset"), 0);
  connect(BtnResetColor, &QToolButton::clicked, this, [this] { BtnResetColorClick(); });
  auto* reset = new QHBoxLayout;
  reset->addStretch(1);
  reset->addWidget(BtnResetColor);
  root->addLayout(reset);
  root->addStretch(1);

  // The keypad floats over the panel where SET or GO puts it.
  PnlPTZSetGo = new QWidget(this);
  PnlPTZSetGo->setObjectName("PnlPTZSetGo");
  PnlPTZSetGo->setAttribute(Qt::WA_StyledBackground);
  auto* keys = new QGridLayout(PnlPTZSetGo);
  keys->setContentsMargins(3, 3, 3, 3);
  keys->setSpacing(2);
  for (int i = 0; i < 16; ++i) {
    const std::string name = "BtnPTZNumber" + std::to_string(i + 1);
    QToolButton* b = MakeBtn(PnlPTZSetGo, name.c_str(), QString::number(i + 1), i + 1);
    BtnPTZNumber[static_cast<size_t>(i)] = b;
    keys->addWidget(b, i / 4, i % 4);
    connect(b, &QToolButton::clicked, this, [this, b] { SpeedButtonPTZSetGoClick(b); });
  }
  edtptzPoint = new QLineEdit(PnlPTZSetGo);
  edtptzPoint->setObjectName("edtptzPoint");
  // Digits only, up to five; PresetNumber still decides whether the text is a usable preset.
  edtptzPoint->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), edtptzPoint));
  edtptzPoint->setMaxLength(5);
  SpeedButton1 = MakeBtn(PnlPTZSetGo, "SpeedButton1", "OK", 0);
  keys->addWidget(edtptzPoint, 4, 0, 1, 3);
  keys->addWidget(SpeedButton1, 4, 3);
  connect(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
  // Starts as the SET keypad, so the first SET click shows it and the first GO click re-targets
  // it.
  PnlPTZSetGo->setProperty("Tag", vz::kPtzSetPoint);
  PnlPTZSetGo->adjustSize();
  PnlPTZSetGo->hide();
}

void TDevControlPanel::mousePressEvent(QMouseEvent* event) {
  // Any press on the panel outside a child button hides the keypad.
  PnlDevControlClick();
  QWidget::mousePressEvent(event);
}

QLabel* TDevControlPanel::LabelOfTag(int tag) const {
  switch (tag) {
    case 1: return lblBrightnessSize;
    case 2: return lblContrastSize;
    case 3: return lblSaturationSize;
    case 4: return lblHueSize;
    case 5: return lblSharpnessSize;
    default: return nullptr;
  }
}

void TDevControlPanel::SendPtz(const TDevControlTarget& t, int code, int preset, int axis) {
  auto* player = static_cast<vzNetHandle>(t.Player);
  const int32_t chl = t.Chl;
  // The lambda captures values only, so it runs without touching the panel.
  commands_.Post(t.Player, [player, code, chl, preset, axis] { vzNet_PTZControl(player, code, chl, 0, preset, axis); });
}

void TDevControlPanel::SendColours(const TDevControlTarget& t, const std::array<int, 5>& v) {
  auto* player = static_cast<vzNetHandle>(t.Player);
  const int32_t chl = t.Chl;
  // v: brightness, contrast, saturation, hue, sharpness (the labels' order);
  // the SDK takes hue before saturation.
  commands_.Post(t.Player, [player, chl, v] {
    vzNet_Set_Colors(player, chl, Byte(v[0]), Byte(v[1]), Byte(v[3]), Byte(v[2]), Byte(v[4]));
  });
}

void TDevControlPanel::DeviceConnected(uint32_t id, void* player) {
  // Forgets the old version at once, so until the new reply arrives VersionOf returns an empty
  // string.
  versions_.erase(id);
  QPointer<TDevControlPanel> self(this);
  commands_.Post(player, [self, id, player] {
    char version[64] = {};
    vzNet_GetDevSoftVersion(static_cast<vzNetHandle>(player), version);
    // At most 20 characters are kept, even when the buffer holds a longer terminated string.
    const std::string text(version, ::strnlen(version, 20));
    if (self.isNull()) return;
    QMetaObject::invokeMethod(
        self.data(), [self, id, text] { if (self) self->versions_[id] = text; }, Qt::QueuedConnection);
  });
}

std::string TDevControlPanel::VersionOf(uint32_t id) const {
  const auto it = versions_.find(id);
  return it == versions_.end() ? std::string() : it->second;
}

void TDevControlPanel::ActState() {
  const TDevControlTarget t = Selected ? Selected() : TDevControlTarget{};
  // Nothing changes while the same record, player and connection state are shown, so repeated
  // calls cost only this comparison.
  if (t.Id == shownId_ && t.Player == shownPlayer_ && t.Connected == shownConnected_) return;
  shownId_ = t.Id;
  shownPlayer_ = t.Player;
  shownConnected_ = t.Connected;
  // A change of target always closes the keypad, even when the new target is not connected.
  PnlPTZSetGo->hide();
  // A disconnected or empty selection keeps the last colour values on the labels.
  if (t.Id == 0 || !t.Connected) return;
  uint8_t b = 128, c = 128, h = 128, s = 128, sh = 128;
  // The player's copy of the configuration: no device traffic.
  vzNet_Get_Colors(static_cast<vzNetHandle>(t.Player), static_cast<uint8_t>(t.Chl), &b, &c, &h, &s, &sh);
  lblBrightnessSize->setText(QString::number(b));
  lblContrastSize->setText(QString::number(c));
  lblSaturationSize->setText(QString::number(s));
  lblHueSize->setText(QString::number(h));
  lblSharpnessSize->setText(QString::number(sh));
}

// ---------------------------------------------------------------- PTZ

void TDevControlPanel::BtnPTZLeftUpMouseDown(QToolButton* sender) {
  const TDevControlTarget t = Selected ? Selected() : TDevControlTarget{};
  if (t.Id == 0 || !t.Connected) return;
  const int code = sender->property("Tag").toInt();
  // A new movement stops the scan display: Auto is unchecked and the four latched directions are
  // released.
  BtnPTZAuto->setChecked(false);
  scanAxis_ = vz::ScanAxisAfterPress(code);
  for (QToolButton* b : {BtnPTZLeft, BtnPTZRight, BtnPTZUp, BtnPTZDown}) b->setChecked(false);
  SendPtz(t, code, 0, 0);
  if (LogAction) LogAction("PTZCtrl");
}

void TDevControlPanel::BtnPTZLeftUpMouseUp(QToolButton* sender) {
  const TDevControlTarget t = Selected ? Selected() : TDevControlTarget{};
  if (t.Id == 0 || !t.Connected) return;
  // Release sends the stop code, tag plus one: for example, Up's tag 1 sends 2.
  SendPtz(t, sender->property("Tag").toInt() + 1, 0, 0);
}

void TDevControlPanel::BtnPTZAutoClick() {
  const TDevControlTarget t = Selected ? Selected() : TDevControlTarget{};
  // With nothing to act on, the toggle the click made is undone, so the button never shows a scan
  // that was not sent.
  if (t.Id == 0 || !t.Connected) {
    BtnPTZAuto->setChecked(false);
    return;
  }
  // The click has toggled the button already.
  const bool on = BtnPTZAuto->isChecked();
  const int code = on ? vz::kPtzScanStart : vz::kPtzScanStop;
  // A device version without axis scanning gets the plain start or stop code, and the direction
  // latches are left alone.
  if (!vz::AxisScanApplies(VersionOf(t.Id))) {
    SendPtz(t, code, 0, 0);
    return;
  }
  scanAxis_ = vz::ScanAxisForToggle(on, scanAxis_);
  // The latched pair shows the axis in use: 1 is left and right, 2 is up and down, and any other
  // value releases all four.
  BtnPTZLeft->setChecked(scanAxis_ == 1);
  BtnPTZRight->setChecked(scanAxis_ == 1);
  BtnPTZUp->setChecked(scanAxis_ == 2);
  BtnPTZDown->setChecked(scanAxis_ == 2);
  SendPtz(t, code, 0, scanAxis_);
}

void TDevControlPanel::BtnPTZSetPointClick(QToolButton* sender) {
  const int code = sender->property("Tag").toInt();
  // A click on the button whose keypad is open closes it; a click on the other one, or while it is
  // hidden, shows it for that code.
  const bool show = PnlPTZSetGo->isHidden() || PnlPTZSetGo->property("Tag").toInt() != code;
  edtptzPoint->clear();
  PnlPTZSetGo->setProperty("Tag", code);
  if (!show) {
    PnlPTZSetGo->hide();
    return;
  }
  // SET and GO place the keypad at different fixed spots beside their buttons.
  PnlPTZSetGo->move(code == vz::kPtzSetPoint ? QPoint(2, 173) : QPoint(64, 173));
  PnlPTZSetGo->raise();
  PnlPTZSetGo->show();
}

void TDevControlPanel::SpeedButtonPTZSetGoClick(QToolButton* sender) { edtptzPoint->setText(sender->text()); }

void TDevControlPanel::SpeedButton1Click() {
  // Invalid text, for example an empty field, gives no number, so nothing is sent, but the keypad
  // still closes.
  const auto number = vz::PresetNumber(edtptzPoint->text().toStdString());
  const TDevControlTarget t = Selected ? Selected() : TDevControlTarget{};
  if (number && t.Id != 0 && t.Connected) SendPtz(t, PnlPTZSetGo->property("Tag").toInt(), *number, 0);
  PnlPTZSetGo->hide();
}

void TDevControlPanel::PnlDevControlClick() { PnlPTZSetGo->hide(); }

// ---------------------------------------------------------------- colours

void TDevControlPanel::BtnBrightnessDecClick(QToolButton* sender) {
  const TDevControlTarget t = Selected ? Selected() : TDevControlTarget{};
  if (t.Id == 0 || !t.Connected) return;
  QLabel* label = LabelOfTag(sender->property("Tag").toInt());
  if (label == nullptr) return;
  // The label is stepped first, then all five labels are read back, so every send carries the
  // whole set of current values.
  label->setText(QString::number(vz::ColourStep(label->text().toStdString(), sender->property("Flag").toInt())));
  std::array<int, 5> v{};
  int i = 0;
  for (QLabel* l : {lblBrightnessSize, lblContrastSize, lblSaturationSize, lblHueSize, lblSharpnessSize})
    v[static_cast<size_t>(i++)] = vz::ColourOfLabel(l->text().toStdString());
  SendColours(t, v);
  if (LogAction) LogAction("ColorCtrl");
}

void TDevControlPanel::BtnResetColorClick() {
  const TDevControlTarget t = Selected ? Selected() : TDevControlTarget{};
  if (t.Id == 0 || !t.Connected) return;
  // The device is reset before the labels; a disconnected target changes neither.
  SendColours(t, {128, 128, 128, 128, 128});
  for (QLabel* l : {lblBrightnessSize, lblContrastSize, lblSaturationSize, lblHueSize, lblSharpnessSize})
    l->setText("128");
}
