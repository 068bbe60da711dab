// TFMain: creation and layout of the operator panel.
#include "class_FMain.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QRegularExpressionValidator>

#include "AppPaths.h"
#include "AxLayoutFile.h"
#include "LangForm.h"
#include "RegStore.h"
#include "SplitWindowEx.h"
#include "class_ImageButton.h"
#include "class_LogoFetch.h"

namespace vzsdk {

namespace {

constexpr int kButtonW = 79;
constexpr int kButtonH = 35;
// The step is one less than the width 79, so neighbouring buttons overlap by one pixel. The first
// button starts at x 6, the second at 84 and the eleventh at 6 + 10 * 78 = 786.
constexpr int kButtonStep = 78;
constexpr int kButtonLeft = 6;

}  // namespace

// Order matters here. The button row and side panel must exist before the layout file, the
// hardware variant and the language texts change them. PlaceGrid runs last, on the finished
// layout.
TFMain::TFMain(QWidget* parent) : TIAxPlay(parent) {
  setObjectName(QStringLiteral("IvzPlay"));
  BuildButtonRow();
  BuildSidePanel();
  sw->SetColorBrush(TSplitWindowEx::ColorFromBgr(0x1E501B));
  sw->SetLineWidth(2);
  pmLanguage = new QMenu(this);
  pmLanguage->setObjectName(QStringLiteral("pmLanguage"));
  LanguageForm->SetPopupMenu(pmLanguage);
  TimLogo = new QTimer(this);
  TimLogo->setObjectName(QStringLiteral("TimLogo"));
  TimLogo->setInterval(10);
  connect(TimLogo, &QTimer::timeout, this, &TFMain::TimLogoTimer);
  // The fetcher passes each received byte block to LogoArrived. logo_ owns it, and the destructor
  // resets it.
  logo_ = std::make_unique<TLogoFetch>(this, [this](const QByteArray& bytes) { LogoArrived(bytes); });

  // A replacement layout beside the library, then the hardware variant.
  if (!LibraryFolder().isEmpty()) ApplyLayoutFile(this, LibraryFolder() + QStringLiteral("vzSDK.dat"));
  // Read from the registry, defaulting to false, so without the entry the full software panel
  // stays.
  hardware_ = vz::RegReadBool("vzSDK", "IsHardType_Morvel", false, "SoftWare\\vzSoft");
  ApplyHardwareVariant();
  ReadLocalSetup();
  // Runs the L button's handler once at start, although that button is hidden.
  BtnLoadClick();
  LanguageForm->LoadLanguage();
  LanguageChanged();
  PlaceGrid();
}

TFMain::~TFMain() {
  // The players go while the whole form still stands: no callback of theirs
  // runs into a half-destroyed control.
  AxNet_Disconn();
  AxFile_Close();
  // Reset in the destructor body, so the fetcher, whose callback captures this, ends before the
  // other members are destroyed.
  logo_.reset();
}

// The caption is read as UTF-8, so the arrow glyphs survive; the object name is read as Latin-1.
// The tag is stored on the button for its handler.
TImageButton* TFMain::MakeButton(QWidget* parent, const char* name, const char* caption, int tag) {
  auto* b = new TImageButton(QString::fromLatin1(name), QString::fromUtf8(caption), parent);
  b->Tag = tag;
  return b;
}

void TFMain::BuildButtonRow() {
  // The row sits inside PnlPlay. eventFilter keeps it as wide as PnlPlay and kButtonRowHeight
  // tall.
  PnlButtons = new QWidget(PnlPlay);
  PnlButtons->setObjectName(QStringLiteral("PnlButtons"));
  PnlButtons->setAutoFillBackground(true);
  BtnConn = MakeButton(PnlButtons, "BtnConn", "Connect");
  BtnDisconn = MakeButton(PnlButtons, "BtnDisconn", "Disconn");
  BtnRec = MakeButton(PnlButtons, "BtnRec", "Rec");
  BtnSnapShot = MakeButton(PnlButtons, "BtnSnapShot", "SnapShot");
  BtnTalk = MakeButton(PnlButtons, "BtnTalk", "Talk");
  BtnClearAlarm = MakeButton(PnlButtons, "BtnClearAlarm", "ClearAlarm");
  BtnMute = MakeButton(PnlButtons, "BtnMute", "Mute");
  BtnPlayLocal = MakeButton(PnlButtons, "BtnPlayLocal", "PlayLocal");
  BtnPlayRemote = MakeButton(PnlButtons, "BtnPlayRemote", "PlayRemote");
  BtnDevSetup = MakeButton(PnlButtons, "BtnDevSetup", "DevSetup");
  BtnLocalSetup = MakeButton(PnlButtons, "BtnLocalSetup", "Local Setup");
  BtnLanguage = MakeButton(PnlButtons, "BtnLanguage", "Language");
  BtnSave = MakeButton(PnlButtons, "BtnSave", "S");
  BtnLoad = MakeButton(PnlButtons, "BtnLoad", "L");
  BtnClear = MakeButton(PnlButtons, "BtnClear", "C");
  // Eleven buttons are placed left to right. Disconn shares Conn's slot, and the S, L and C
  // buttons stay hidden.
  const TImageButton* row[] = {BtnConn, BtnRec, BtnSnapShot, BtnTalk, BtnClearAlarm, BtnMute,
                               BtnPlayLocal, BtnPlayRemote, BtnDevSetup, BtnLocalSetup, BtnLanguage};
  int left = kButtonLeft;
  for (const TImageButton* b : row) {
    const_cast<TImageButton*>(b)->setGeometry(left, 3, kButtonW, kButtonH);
    left += kButtonStep;
  }
  // Disconn takes Conn's exact geometry and starts hidden, so the two share one slot.
  BtnDisconn->setGeometry(BtnConn->geometry());
  BtnDisconn->hide();
  for (TImageButton* b : {BtnSave, BtnLoad, BtnClear}) b->hide();
  BtnRec->setCheckable(true);
  BtnTalk->setCheckable(true);
  BtnMute->setCheckable(true);
  // Each handler sets the down state itself.
  for (TImageButton* b : {BtnRec, BtnTalk, BtnMute}) {
    // A checkable button has already toggled when clicked fires. This lambda, connected before the
    // handler and so run first, toggles it back, leaving the state for the handler to set.
    connect(b, &QPushButton::clicked, b, [b](bool) { b->setChecked(!b->isChecked()); });
  }

  connect(BtnConn, &QPushButton::clicked, this, &TFMain::BtnConnClick);
  connect(BtnDisconn, &QPushButton::clicked, this, &TFMain::BtnDisconnClick);
  connect(BtnRec, &QPushButton::clicked, this, &TFMain::BtnRecClick);
  connect(BtnSnapShot, &QPushButton::clicked, this, &TFMain::BtnSnapShotClick);
  connect(BtnTalk, &QPushButton::clicked, this, &TFMain::BtnTalkClick);
  connect(BtnClearAlarm, &QPushButton::clicked, this, &TFMain::BtnClearAlarmClick);
  connect(BtnMute, &QPushButton::clicked, this, &TFMain::BtnMuteClick);
  connect(BtnPlayLocal, &QPushButton::clicked, this, &TFMain::BtnPlayLocalClick);
  connect(BtnPlayRemote, &QPushButton::clicked, this, &TFMain::BtnPlayRemoteClick);
  connect(BtnDevSetup, &QPushButton::clicked, this, &TFMain::BtnDevSetupClick);
  connect(BtnLocalSetup, &QPushButton::clicked, this, &TFMain::BtnLocalSetupClick);
  connect(BtnLanguage, &QPushButton::clicked, this, &TFMain::BtnLanguageClick);
  connect(BtnSave, &QPushButton::clicked, this, &TFMain::BtnSaveClick);
  connect(BtnLoad, &QPushButton::clicked, this, &TFMain::BtnLoadClick);
  connect(BtnClear, &QPushButton::clicked, this, &TFMain::BtnClearClick);
}

void TFMain::BuildSidePanel() {
  PnlControl = new QWidget(this);
  PnlControl->setObjectName(QStringLiteral("PnlControl"));
  PnlControl->setFixedWidth(kSidePanelWidth);
  PnlControl->setAutoFillBackground(true);
  FormLayout->addWidget(PnlControl);

  auto* v = new QVBoxLayout(PnlControl);
  v->setContentsMargins(4, 4, 4, 4);
  v->setSpacing(4);
  auto* pad = new QGridLayout;
  pad->setSpacing(2);
  BtnLeftUp = MakeButton(PnlControl, "BtnLeftUp", "↖", 9);
  BtnUp = MakeButton(PnlControl, "BtnUp", "▲", 1);
  BtnRightUp = MakeButton(PnlControl, "BtnRightUp", "↗", 11);
  BtnLeft = MakeButton(PnlControl, "BtnLeft", "◀", 5);
  BtnAuto = MakeButton(PnlControl, "BtnAuto", "Auto", 34);
  BtnRight = MakeButton(PnlControl, "BtnRight", "▶", 7);
  BtnLeftDown = MakeButton(PnlControl, "BtnLeftDown", "↙", 13);
  BtnDown = MakeButton(PnlControl, "BtnDown", "▼", 3);
  BtnRightDown = MakeButton(PnlControl, "BtnRightDown", "↘", 15);
  const TImageButton* grid[3][3] = {{BtnLeftUp, BtnUp, BtnRightUp}, {BtnLeft, BtnAuto, BtnRight},
                                    {BtnLeftDown, BtnDown, BtnRightDown}};
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      auto* b = const_cast<TImageButton*>(grid[r][c]);
      // The fixed 46 x 30 size keeps the 3 x 3 pad the same shape at any panel width.
      b->setFixedSize(46, 30);
      pad->addWidget(b, r, c);
    }
  }
  v->addLayout(pad);
  BtnIrisDec = MakeButton(PnlControl, "BtnIrisDec", "Iris -", 17);
  BtnIrisAdd = MakeButton(PnlControl, "BtnIrisAdd", "Iris +", 19);
  BtnZoomDec = MakeButton(PnlControl, "BtnZoomDec", "Zoom -", 21);
  BtnZoomAdd = MakeButton(PnlControl, "BtnZoomAdd", "Zoom +", 23);
  BtnFocusDec = MakeButton(PnlControl, "BtnFocusDec", "Focus -", 25);
  BtnFocusAdd = MakeButton(PnlControl, "BtnFocusAdd", "Focus +", 27);
  auto* lens = new QGridLayout;
  lens->setSpacing(2);
  const TImageButton* lensRows[3][2] = {{BtnIrisDec, BtnIrisAdd}, {BtnZoomDec, BtnZoomAdd}, {BtnFocusDec, BtnFocusAdd}};
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 2; ++c) lens->addWidget(const_cast<TImageButton*>(lensRows[r][c]), r, c);
  }
  v->addLayout(lens);
  // Fourteen buttons act while held down: pressing calls PtzMouseDown and releasing calls
  // PtzMouseUp with the same button. Auto is left out and acts on click.
  for (TImageButton* b : {BtnUp, BtnDown, BtnLeft, BtnRight, BtnLeftUp, BtnRightUp, BtnLeftDown, BtnRightDown,
                          BtnIrisDec, BtnIrisAdd, BtnZoomDec, BtnZoomAdd, BtnFocusDec, BtnFocusAdd}) {
    connect(b, &QPushButton::pressed, this, [this, b] { PtzMouseDown(b); });
    connect(b, &QPushButton::released, this, [this, b] { PtzMouseUp(b); });
  }
  BtnAuto->setCheckable(true);
  // Auto is handled like Rec, Talk and Mute: Qt's toggle is undone before BtnAutoClick runs.
  connect(BtnAuto, &QPushButton::clicked, this, [this](bool) {
    BtnAuto->setChecked(!BtnAuto->isChecked());  // the handler toggles
    BtnAutoClick();
  });
  for (TImageButton* b : {BtnUp, BtnDown, BtnLeft, BtnRight}) b->setCheckable(false);

  auto* presets = new QHBoxLayout;
  BtnSetPoint = MakeButton(PnlControl, "BtnSetPoint", "SET", 40);
  BtnGotoPoint = MakeButton(PnlControl, "BtnGotoPoint", "GO", 41);
  presets->addWidget(BtnSetPoint);
  presets->addWidget(BtnGotoPoint);
  v->addLayout(presets);
  connect(BtnSetPoint, &QPushButton::clicked, this, &TFMain::BtnSetPointClick);
  connect(BtnGotoPoint, &QPushButton::clicked, this, &TFMain::BtnGotoPointClick);

  PnlPTZSetGo = new QWidget(PnlControl);
  PnlPTZSetGo->setObjectName(QStringLiteral("PnlPTZSetGo"));
  PnlPTZSetGo->setAutoFillBackground(true);
  auto* pg = new QGridLayout(PnlPTZSetGo);
  pg->setContentsMargins(2, 2, 2, 2);
  pg->setSpacing(1);
  // Sixteen preset buttons, BtnPoint1 to BtnPoint16 with captions 1 to 16, fill a 4 x 4 grid.
  // Button i sits at row i / 4, column i % 4, so BtnPoint6 (i = 5) is at row 1, column 1.
  // BtnPoint[i] keeps it.
  for (int i = 0; i < 16; ++i) {
    const QByteArray name = "BtnPoint" + QByteArray::number(i + 1);
    const QByteArray caption = QByteArray::number(i + 1);
    TImageButton* b = MakeButton(PnlPTZSetGo, name.constData(), caption.constData());
    b->setFixedSize(22, 20);
    BtnPoint[static_cast<std::size_t>(i)] = b;
    pg->addWidget(b, i / 4, i % 4);
    connect(b, &QPushButton::clicked, this, [this, b] { BtnPointClick(b); });
  }
  edtptzPoint = new QLineEdit(PnlPTZSetGo);
  edtptzPoint->setObjectName(QStringLiteral("edtptzPoint"));
  // The validator accepts only digits, and the three-character limit keeps the entry between empty
  // and "999".
  edtptzPoint->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edtptzPoint));
  edtptzPoint->setMaxLength(3);
  BtnPointOK = MakeButton(PnlPTZSetGo, "BtnPointOK", "OK");
  // Row 4, under the presets, holds the number field across two columns and OK across the other
  // two.
  pg->addWidget(edtptzPoint, 4, 0, 1, 2);
  pg->addWidget(BtnPointOK, 4, 2, 1, 2);
  connect(BtnPointOK, &QPushButton::clicked, this, &TFMain::BtnPointOKClick);
  // PnlPTZSetGo is parented to PnlControl but not added to its layout, so adjustSize gives it its
  // size before it is hidden.
  PnlPTZSetGo->adjustSize();
  PnlPTZSetGo->hide();

  static constexpr const char* kColourNames[5] = {"Brightness", "Contrast", "Saturation", "Hue", "Sharpness"};
  auto* colours = new QGridLayout;
  colours->setSpacing(2);
  // Each of the five rows holds a name label, a minus button, a value label starting at "128" and
  // a plus button. Both buttons carry tag i + 1 (Brightness 1 up to Sharpness 5) and Flag -1 or
  // +1, so ColorClick can tell colour and direction from the button alone.
  for (int i = 0; i < 5; ++i) {
    const auto k = static_cast<std::size_t>(i);
    const QByteArray base(kColourNames[i]);
    LblColorName[k] = new QLabel(QString::fromLatin1(base), PnlControl);
    // Names are built from the colour name, for example LblHueName, BtnHueDec, BtnHueAdd and
    // LblHue. LanguageChanged looks up the name labels' texts by these names.
    LblColorName[k]->setObjectName(QStringLiteral("Lbl") + QString::fromLatin1(base) + QStringLiteral("Name"));
    BtnColorDec[k] = MakeButton(PnlControl, ("Btn" + base + "Dec").constData(), "-", i + 1);
    BtnColorDec[k]->Flag = -1;
    BtnColorAdd[k] = MakeButton(PnlControl, ("Btn" + base + "Add").constData(), "+", i + 1);
    BtnColorAdd[k]->Flag = 1;
    LblColor[k] = new QLabel(QStringLiteral("128"), PnlControl);
    LblColor[k]->setObjectName(QStringLiteral("Lbl") + QString::fromLatin1(base));
    LblColor[k]->setAlignment(Qt::AlignCenter);
    for (TImageButton* b : {BtnColorDec[k], BtnColorAdd[k]}) {
      b->setFixedSize(24, 20);
      connect(b, &QPushButton::clicked, this, [this, b] { ColorClick(b); });
    }
    colours->addWidget(LblColorName[k], i, 0);
    colours->addWidget(BtnColorDec[k], i, 1);
    colours->addWidget(LblColor[k], i, 2);
    colours->addWidget(BtnColorAdd[k], i, 3);
  }
  v->addLayout(colours);
  BtnResetColor = MakeButton(PnlControl, "BtnResetColor", "Default");
  connect(BtnResetColor, &QPushButton::clicked, this, &TFMain::BtnResetColorClick);
  v->addWidget(BtnResetColor);
  ImgLogo = new QLabel(PnlControl);
  ImgLogo->setObjectName(QStringLiteral("ImgLogo"));
  ImgLogo->setAlignment(Qt::AlignCenter);
  ImgLogo->setMinimumHeight(60);
  v->addWidget(ImgLogo);
  // The final stretch keeps every row at the top of the panel.
  v->addStretch(1);
}

void TFMain::ApplyHardwareVariant() {
  // Without the hardware flag the layout is left as built.
  if (!hardware_) return;
  PnlControl->hide();
  BtnTalk->hide();
  // The buttons after Talk close the gap, each taking its left neighbour's
  // place (read before it changes).
  TImageButton* order[] = {BtnTalk, BtnClearAlarm, BtnMute, BtnPlayLocal, BtnPlayRemote, BtnDevSetup, BtnLocalSetup,
                           BtnLanguage};
  // Walks from the last button down to index 1, so each button reads its left neighbour's x before
  // that neighbour moves. BtnLanguage takes BtnLocalSetup's x of 708, and BtnClearAlarm takes
  // BtnTalk's x of 240, closing the gap Talk leaves.
  for (std::size_t i = std::size(order) - 1; i > 0; --i) order[i]->move(order[i - 1]->x(), order[i]->y());
}

QRect TFMain::GridArea() const {
  const QRect r = PnlPlay->rect();
  // The grid starts kButtonRowHeight below PnlPlay's top and is H - kButtonRowHeight high for a
  // panel H high. The height is clamped to 0 when H is smaller.
  return QRect(r.x(), r.y() + kButtonRowHeight, r.width(), std::max(0, r.height() - kButtonRowHeight));
}

bool TFMain::eventFilter(QObject* watched, QEvent* event) {
  // A resize of PnlPlay stretches the button row to its full width. The event is still passed on
  // to the base filter.
  if (watched == PnlPlay && event->type() == QEvent::Resize) {
    PnlButtons->setGeometry(0, 0, PnlPlay->width(), kButtonRowHeight);
  }
  return TIAxPlay::eventFilter(watched, event);
}

void TFMain::LanguageChanged() {
  // Each caption is read from the language file under "<objectName>.Caption", with the English
  // default as fallback. The S, L and C buttons and the PTZ and preset buttons are not in the
  // table and keep the captions they were built with.
  const struct {
    TImageButton* button;
    const char* def;
  } captions[] = {{BtnConn, "Connect"},         {BtnDisconn, "Disconn"},         {BtnRec, "Rec"},
                  {BtnSnapShot, "SnapShot"},    {BtnTalk, "Talk"},               {BtnClearAlarm, "ClearAlarm"},
                  {BtnMute, "Mute"},            {BtnPlayLocal, "PlayLocal"},     {BtnPlayRemote, "PlayRemote"},
                  {BtnDevSetup, "DevSetup"},    {BtnLocalSetup, "Local Setup"},  {BtnLanguage, "Language"},
                  {BtnResetColor, "Default"}};
  for (const auto& c : captions) {
    c.button->setText(LanguageForm->ReadFormValue(c.button->objectName() + QStringLiteral(".Caption"),
                                                  QString::fromUtf8(c.def)));
  }
  // Each colour name label uses its current text as fallback, so a key missing from the new
  // language keeps the previous text.
  for (QLabel* l : LblColorName) {
    l->setText(LanguageForm->ReadFormValue(l->objectName() + QStringLiteral(".Caption"), l->text()));
  }
}

void TFMain::ReadLocalSetup() {
  // Both folders default to the application folder when the registry has no entry.
  const std::string def = vz::AppFolder();
  recordFolder_ = QString::fromStdString(vz::RegReadString("LocalSetup", "PathRecord", def));
  snapshotFolder_ = QString::fromStdString(vz::RegReadString("LocalSetup", "PathSnapshot", def));
  // Any stored mode other than 1 reads as 0, matching the local-setup dialog's two choices.
  renderMode_ = vz::RegReadInteger("LocalSetup", "DDrawMode", 0) == 1 ? 1 : 0;
}

// findChildren searches recursively, so the list includes the buttons of both panels and of the
// hidden preset panel, hidden buttons too.
QList<TImageButton*> TFMain::ImageButtons() const { return findChildren<TImageButton*>(); }

}  // namespace vzsdk
