/*
 * Edits the video settings. The constructor builds the codec and resolution lists from the Dev
 * copy's capability masks, and LoadPage shows the Dev video values. Each change handler rewrites
 * the Edit video block through Change, and bit rates appear in kbit/s, the stored value divided by
 * 1024. The five colour sliders instead send to the device at once, quietly through Exchange, but
 * only after some slider moves more than kSliderPage from the last sent values. Apply runs Change
 * again and sends with ApplyVideo.
 */
#include "DevSetup_Video.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QIntValidator>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>

#include "DevSetupArea.h"
#include "DevSetupRules.h"
#include "class_AxPlay.h"
#include "class_FDevSetupDlg.h"
#include "vz_fields.h"
#include "vz_values.h"

namespace vzsdk {

namespace {

// Slider page step, and the distance a slider must move from the last sent values before the
// colours are sent.
constexpr int kSliderPage = 10;
constexpr uint32_t kOsdColours[16] = {0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080,
                                      0x808000, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF,
                                      0xFFFF00, 0x808080, 0xC0C0C0, 0xFFFFFF};  // 0x00BBGGRR

// Takes red from the low byte, green from the next and blue from the third, following the table's
// layout.
QColor Bgr(uint32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

void Select(QComboBox* c, int data) {
  // If no item carries the value, findData gives -1 and the combo is left with no selection;
  // Change then keeps the stored value.
  const int i = c->findData(data);
  c->setCurrentIndex(i);
}

}  // namespace

TDevSetup_Video::TDevSetup_Video(TFDevSetupDlg& dlg) : TDevSetupPage(dlg, "tsVideoCfg") {
  int r = 0;
  cbVideoType = AddCombo("cbVideoType", "LblVideoType", QStringLiteral("Codec:"), r++);
  cbStandard = AddCombo("cbStandard", "LblStandard", QStringLiteral("Resolution:"), r++);
  cbVideoSystem = AddCombo("cbVideoSystem", "LblVideoSystem", QStringLiteral("Video system:"), r++);
  EdtFrameRate = AddEdit("EdtFrameRate", "LblFrameRate", QStringLiteral("Frame rate:"), r++, 2);
  EdtKeyInterval = AddEdit("EdtKeyInterval", "LblKeyInterval", QStringLiteral("Key-frame interval:"), r++, 4);
  EdtBitRate = AddEdit("EdtBitRate", "LblBitRate", QStringLiteral("Bit rate (kbit/s):"), r++, 4);
  cbStandardsub = AddCombo("cbStandardsub", "LblStandardsub", QStringLiteral("Sub-stream:"), r++);
  EdtSubFrameRate = AddEdit("EdtSubFrameRate", "LblSubFrameRate", QStringLiteral("Sub frame rate:"), r++, 2);
  EdtSubBitRate = AddEdit("EdtSubBitRate", "LblSubBitRate", QStringLiteral("Sub bit rate (kbit/s):"), r++, 4);
  EdtOsdTitle = AddEdit("EdtOsdTitle", "LblOsdTitle", QStringLiteral("OSD title:"), r++, 39);
  cbOsdColor = AddCombo("cbOsdColor", "LblOsdColor", QStringLiteral("OSD colour:"), r++);
  for (int i = 0; i < 16; ++i) {
    QPixmap swatch(28, 12);
    swatch.fill(Bgr(kOsdColours[i]));
    // Item text and data are the index 0 to 15, and Change stores the current index.
    cbOsdColor->addItem(QIcon(swatch), QString::number(i), i);
  }
  ChkShowFrameRate = AddCheck("ChkShowFrameRate", QStringLiteral("Show frame rate"), r++);
  ChkFlipH = AddCheck("ChkFlipH", QStringLiteral("Flip horizontally"), r++);
  ChkFlipV = AddCheck("ChkFlipV", QStringLiteral("Flip vertically"), r++);
  ChkWdr = AddCheck("ChkWdr", QStringLiteral("Wide dynamic range"), r++);
  for (QLineEdit* e : {EdtFrameRate, EdtKeyInterval, EdtBitRate, EdtSubFrameRate, EdtSubBitRate}) {
    // The numeric edits accept only 0 to 9999.
    e->setValidator(new QIntValidator(0, 9999, e));
  }

  PnlVideoCfg = MakePreviewPanel(this, "PnlVideoCfg");
  // The preview panel spans rows 0 to 6 of columns 2 and 3; the sliders start at row 7 beneath it.
  grid_->addWidget(PnlVideoCfg, 0, 2, 7, 2, Qt::AlignTop);
  int sr = 7;
  auto slider = [&](const char* name, const char* label, const QString& text) {
    AddLabel(label, text, sr, 2);
    auto* s = new QSlider(Qt::Horizontal, this);
    s->setObjectName(QLatin1String(name));
    // 0 to 255 fits the uint8_t fields that SendColors writes.
    s->setRange(0, 255);
    s->setPageStep(kSliderPage);
    grid_->addWidget(s, sr++, 3);
    connect(s, &QSlider::valueChanged, this, &TDevSetup_Video::ColorChange);
    return s;
  };
  TBBrightness = slider("TBBrightness", "LblBrightness", QStringLiteral("Brightness"));
  TBContrast = slider("TBContrast", "LblContrast", QStringLiteral("Contrast"));
  TBSaturation = slider("TBSaturation", "LblSaturation", QStringLiteral("Saturation"));
  TBHue = slider("TBHue", "LblHue", QStringLiteral("Hue"));
  TBSharpness = slider("TBSharpness", "LblSharpness", QStringLiteral("Sharpness"));
  BtnColorDefault = AddButton("BtnColorDefault", QStringLiteral("Default"), sr, 3);
  BtnTransbyNet = AddButton("BtnTransbyNet", QStringLiteral("For cable"), sr + 1, 2);
  BtnTransbyWIFI = AddButton("BtnTransbyWIFI", QStringLiteral("For Wi-Fi"), sr + 1, 3);
  BtnAppleVideoCfg = AddApply("BtnAppleVideoCfg");

  // Codec and resolution lists come from the device's capability masks.
  const vz::TDevInfo& d = dlg_.Copies().Dev.DevInfo;
  for (int c : CodecCodes(d.VideoCodecs)) cbVideoType->addItem(QLatin1String(vz::VideoTypeName(c)), c);
  if (dlg_.Morvel()) {
    // The variant offers one size each, the main one captioned as 1280x720.
    cbStandard->addItem(QLatin1String(vz::StandardExName(vz::V1280x720)), static_cast<int>(vz::V640x480));
    cbStandardsub->addItem(QLatin1String(vz::StandardExName(vz::V320x240)), static_cast<int>(vz::V320x240));
  } else {
    for (int c : ResolutionCodes(d.MainResolutions)) cbStandard->addItem(QLatin1String(vz::StandardExName(c)), c);
    for (int c : ResolutionCodes(d.SubResolutions)) cbStandardsub->addItem(QLatin1String(vz::StandardExName(c)), c);
  }
  // Without a sub-stream the sub-stream controls are disabled.
  const bool sub = d.SubStream != 0;
  for (QWidget* w : {static_cast<QWidget*>(cbStandardsub), static_cast<QWidget*>(EdtSubFrameRate),
                     static_cast<QWidget*>(EdtSubBitRate)})
    w->setEnabled(sub);
  // Called before the signals are connected, so filling the system list runs no handler.
  Retranslate();

  for (QComboBox* c : {cbVideoType, cbVideoSystem, cbStandardsub, cbOsdColor})
    connect(c, &QComboBox::currentIndexChanged, this, &TDevSetup_Video::Change);
  connect(cbStandard, &QComboBox::currentIndexChanged, this, &TDevSetup_Video::cbStandardChange);
  // textEdited fires only for user typing, so setText calls made by the page do not run Change.
  for (QLineEdit* e : {EdtFrameRate, EdtKeyInterval, EdtSubFrameRate, EdtOsdTitle})
    connect(e, &QLineEdit::textEdited, this, &TDevSetup_Video::Change);
  for (QLineEdit* e : {EdtBitRate, EdtSubBitRate})
    connect(e, &QLineEdit::editingFinished, this, [this, e] { BitRateExit(e); });
  for (QCheckBox* c : {ChkShowFrameRate, ChkFlipH, ChkFlipV, ChkWdr})
    connect(c, &QCheckBox::toggled, this, &TDevSetup_Video::Change);
  connect(BtnColorDefault, &QPushButton::clicked, this, &TDevSetup_Video::BtnColorDefaultClick);
  connect(BtnTransbyNet, &QPushButton::clicked, this, [this] { PresetClick(vpNetwork); });
  connect(BtnTransbyWIFI, &QPushButton::clicked, this, [this] { PresetClick(vpWiFi); });
  connect(BtnAppleVideoCfg, &QPushButton::clicked, this, &TDevSetup_Video::BtnAppleVideoCfgClick);
}

void TDevSetup_Video::Retranslate() {
  const TPageLoading mark(loading_);
  const int i = cbVideoSystem->currentIndex();
  cbVideoSystem->clear();
  const std::string model = vz::GetStrField(dlg_.Copies().Dev.DevInfo.Model);
  // Models whose name ends in 'A' get NTSC/PAL captions and others get 60HZ/50HZ; in both lists
  // index 1 means VideoSystem 1.
  if (!model.empty() && model.back() == 'A') {
    cbVideoSystem->addItems({QStringLiteral("NTSC"), QStringLiteral("PAL")});
  } else {
    cbVideoSystem->addItems({QStringLiteral("60HZ"), QStringLiteral("50HZ")});
  }
  // The previous index is restored after the refill.
  cbVideoSystem->setCurrentIndex(i);
}

void TDevSetup_Video::LoadPage() {
  const TPageLoading mark(loading_);
  const vz::TVideoCfg& v = dlg_.Copies().Dev.Video;
  Select(cbVideoType, v.Codec);
  // The stored width and height become a resolution code to look up the item.
  Select(cbStandard, vz::StandardExFromSize(v.Width, v.Height));
  cbVideoSystem->setCurrentIndex(v.VideoSystem == 1 ? 1 : 0);
  EdtFrameRate->setText(QString::number(v.FrameRate));
  EdtKeyInterval->setText(QString::number(v.KeyInterval));
  // A stored rate of 524288 shows as 512.
  EdtBitRate->setText(QString::number(v.BitRate / 1024));
  Select(cbStandardsub, v.SubResolution);
  EdtSubFrameRate->setText(QString::number(v.SubFrameRate));
  EdtSubBitRate->setText(QString::number(v.SubBitRate / 1024));
  ChkShowFrameRate->setChecked(v.OsdRateItem.Show != 0);
  EdtOsdTitle->setText(Shown(v.OsdTitle));
  // A colour index above 15 shows as the first colour.
  cbOsdColor->setCurrentIndex(v.OsdTitleItem.Colour < 16 ? v.OsdTitleItem.Colour : 0);
  ChkFlipH->setChecked(v.FlipH != 0);
  ChkFlipV->setChecked(v.FlipV != 0);
  ChkWdr->setChecked(v.Wdr != 0);
  TBBrightness->setValue(v.Brightness);
  TBContrast->setValue(v.Contrast);
  TBSaturation->setValue(v.Saturation);
  TBHue->setValue(v.Hue);
  TBSharpness->setValue(v.Sharpness);
  // Seeded from the sliders after loading, so later moves are measured from the loaded values as
  // the sliders hold them, within 0 to 255.
  sent_ = {TBBrightness->value(), TBContrast->value(), TBSaturation->value(), TBHue->value(), TBSharpness->value()};
}

void TDevSetup_Video::Change() {
  if (Loading()) return;
  // Slider values are not copied here; Edit holds the colours of the last SendColors.
  vz::TVideoCfg& v = dlg_.Copies().Edit.Video;
  // Codec and resolution are written only while an item is selected, so a value missing from the
  // lists stays as loaded.
  if (cbVideoType->currentIndex() >= 0) v.Codec = cbVideoType->currentData().toInt();
  int w = 0, h = 0;
  if (cbStandard->currentIndex() >= 0 && vz::StandardExToSize(cbStandard->currentData().toInt(), w, h)) {
    v.Width = w;
    v.Height = h;
  }
  v.VideoSystem = cbVideoSystem->currentIndex() == 1 ? 1 : 0;
  // 25, 120 and 512 are the fallbacks passed in for the frame rate, key interval and bit rate.
  v.FrameRate = ClampFrameRate(EdtFrameRate->text().toStdString(), 25);
  v.KeyInterval = ClampKeyInterval(EdtKeyInterval->text().toStdString(), 120);
  v.BitRate = BitRateFromKbps(NumberOr(EdtBitRate->text().toStdString(), 512));
  if (cbStandardsub->currentIndex() >= 0) v.SubResolution = static_cast<uint8_t>(cbStandardsub->currentData().toInt());
  v.SubFrameRate = static_cast<uint8_t>(ClampFrameRate(EdtSubFrameRate->text().toStdString(), 25));
  v.SubBitRate = BitRateFromKbps(NumberOr(EdtSubBitRate->text().toStdString(), 512));
  // Change sets the sub-stream codec to the main codec each time.
  v.SubCodec = static_cast<uint8_t>(v.Codec);
  v.OsdRateItem.Show = ChkShowFrameRate->isChecked() ? 1 : 0;
  Store(v.OsdTitle, EdtOsdTitle);
  const auto colour = static_cast<uint8_t>(std::max(0, cbOsdColor->currentIndex()));
  // One chosen colour goes to the title, time and frame-rate OSD items.
  v.OsdTitleItem.Colour = v.OsdTimeItem.Colour = v.OsdRateItem.Colour = colour;
  v.FlipH = ChkFlipH->isChecked() ? 1 : 0;
  v.FlipV = ChkFlipV->isChecked() ? 1 : 0;
  v.Wdr = ChkWdr->isChecked() ? 1 : 0;
}

void TDevSetup_Video::cbStandardChange() {
  if (Loading()) return;
  // A preset rate of 0 keeps the typed rate; otherwise the new resolution's rate replaces it
  // before Change stores it.
  const int kbps = PresetBitRateKbps(cbStandard->currentData().toInt());
  if (kbps != 0) EdtBitRate->setText(QString::number(kbps));
  Change();
}

void TDevSetup_Video::BitRateExit(QLineEdit* edit) {
  if (Loading()) return;
  // The edit shows the clamped value, so the field and Edit agree.
  edit->setText(QString::number(ClampBitRateKbps(edit->text().toStdString())));
  Change();
}

void TDevSetup_Video::ColorChange() {
  if (Loading()) return;
  const std::vector<int> now = {TBBrightness->value(), TBContrast->value(), TBSaturation->value(), TBHue->value(),
                                TBSharpness->value()};
  for (QSlider* s : {TBBrightness, TBContrast, TBSaturation, TBHue, TBSharpness}) {
    // Tooltips follow every move, whether or not it is sent.
    s->setToolTip(QString::number(s->value()));
  }
  // Before any load sent_ is empty, so the size check forces a send.
  bool far = sent_.size() != now.size();
  // If brightness was last sent as 128, moving it to 138 sends nothing, while 139 sends all five
  // values.
  for (std::size_t i = 0; !far && i < now.size(); ++i) far = std::abs(now[i] - sent_[i]) > kSliderPage;
  if (far) SendColors();
}

void TDevSetup_Video::SendColors() {
  // The values sent here become the new reference for ColorChange.
  sent_ = {TBBrightness->value(), TBContrast->value(), TBSaturation->value(), TBHue->value(), TBSharpness->value()};
  vz::TVideoCfg& v = dlg_.Copies().Edit.Video;
  v.Brightness = static_cast<uint8_t>(sent_[0]);
  v.Contrast = static_cast<uint8_t>(sent_[1]);
  v.Saturation = static_cast<uint8_t>(sent_[2]);
  v.Hue = static_cast<uint8_t>(sent_[3]);
  v.Sharpness = static_cast<uint8_t>(sent_[4]);
  // The colour command is a single send without a reply; it goes on the
  // worker like every exchange, without disabling the page under the slider.
  const uint8_t b = v.Brightness, c = v.Contrast, h = v.Hue, s = v.Saturation, sh = v.Sharpness;
  // The lambda captures the local copies by value; SetColors takes hue before saturation, unlike
  // the field order, and no completion callback is given.
  dlg_.Exchange([=](TAxPlay& p, TDevSetupCopies&) { return p.SetColors(0, b, c, h, s, sh); }, nullptr,
                TFDevSetupDlg::exQuiet);
}

void TDevSetup_Video::BtnColorDefaultClick() {
  {
    const TPageLoading mark(loading_);
    // Under the mark the five setValue calls do not each run ColorChange, so SendColors sends
    // once.
    for (QSlider* s : {TBBrightness, TBContrast, TBSaturation, TBHue, TBSharpness}) s->setValue(128);
  }
  SendColors();
}

void TDevSetup_Video::PresetClick(int preset) {
  // Change runs first so typed values are in Edit before the preset overwrites some of them.
  Change();
  vz::TVideoCfg& v = dlg_.Copies().Edit.Video;
  ApplyVideoPreset(v, static_cast<TVideoPreset>(preset));
  // Showing the preset values under the mark keeps these setText calls and the sub-resolution
  // change from running Change again.
  const TPageLoading mark(loading_);
  EdtFrameRate->setText(QString::number(v.FrameRate));
  EdtBitRate->setText(QString::number(v.BitRate / 1024));
  Select(cbStandardsub, v.SubResolution);
  EdtSubFrameRate->setText(QString::number(v.SubFrameRate));
  EdtSubBitRate->setText(QString::number(v.SubBitRate / 1024));
}

void TDevSetup_Video::BtnAppleVideoCfgClick() {
  // Commits any text not yet stored, such as a bit rate whose editing has not finished; the
  // colours in Edit are those of the last send.
  Change();
  RunApply(BtnAppleVideoCfg, [](TAxPlay& p, TDevSetupCopies& c) { return ApplyVideo(p, c); });
}

}  // namespace vzsdk
