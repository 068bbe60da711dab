/*
 * Shows and edits the system's wired network settings through nmcli. RunNmcli runs one nmcli call
 * in the C locale with time limits; it is passed to the vz read, validate and write helpers, which
 * run on the global thread pool. The constructor starts the read at once. Loaded fills adapters_
 * and the adapter combo, and cbNetAdapterChange copies the chosen adapter into the edits.
 * UpdateControls derives each control's state from busy_, ReadOnly(), the selection and the DHCP
 * choice. OK validates a copy of the adapter, writes it in the background, and Written shows the
 * outcome and closes. Background results come back through the application object and are dropped
 * once the dialog is gone.
 */
#include "NetCfgDlg.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QThreadPool>
#include <QVBoxLayout>

#include "LangForm.h"

namespace {

// nmcli gets 5 s to start and 30 s to finish; after a kill, it gets another 5 s to be reaped.
constexpr int kStartMs = 5000;
constexpr int kRunMs = 30000;              // "connection up" waits for the link
// 1 << 20 is 1,048,576 bytes; standard output is cut to this size.
constexpr qint64 kMaxOutBytes = 1 << 20;  // nmcli's answers are a few kB

QString Q(const std::string& s) { return QString::fromStdString(s); }
// The trimmed text is used, so surrounding spaces never reach validation or nmcli.
std::string S(const QLineEdit* e) { return e->text().trimmed().toStdString(); }

}  // namespace

// This runs on pool threads, and each call owns its own QProcess. The result keeps Started false
// if nmcli did not start in time. A timed-out run is killed and leaves Out empty, while a crash
// gives ExitCode -1.
vz::TNmcliResult TFNetCfgDlg::RunNmcli(const std::vector<std::string>& args) {
  QStringList list;
  for (const std::string& a : args) list << Q(a);
  QProcess p;
  p.setProgram(QStringLiteral("nmcli"));
  p.setArguments(list);
  p.setProcessChannelMode(QProcess::SeparateChannels);
  // nmcli's terse output is the same in every locale only in "C".
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
  p.setProcessEnvironment(env);
  // The process is opened read-only, so nmcli gets no input.
  p.start(QIODevice::ReadOnly);
  vz::TNmcliResult r;
  if (!p.waitForStarted(kStartMs)) return r;
  r.Started = true;
  if (!p.waitForFinished(kRunMs)) {
    p.kill();
    p.waitForFinished(kStartMs);
    return r;
  }
  r.ExitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  // Only standard output is kept; standard error is never read.
  r.Out = p.readAllStandardOutput().left(kMaxOutBytes).toStdString();
  return r;
}

TFNetCfgDlg::TFNetCfgDlg(QWidget* parent, TLangMgr* langMgr) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Network Settings"));
  cbNetAdapter = new QComboBox(this);
  cbNetAdapter->setObjectName(QStringLiteral("cbNetAdapter"));
  cbNetAdapter->setMinimumWidth(260);
  rbStatic = new QRadioButton(QStringLiteral("Static IP"), this);
  rbStatic->setObjectName(QStringLiteral("rbStatic"));
  rbDHCP = new QRadioButton(QStringLiteral("DHCP"), this);
  rbDHCP->setObjectName(QStringLiteral("rbDHCP"));
  rbStatic->setChecked(true);

  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(10);
  auto* adapterLabel = new QLabel(QStringLiteral("Adapter:"), this);
  adapterLabel->setObjectName(QStringLiteral("lblNetAdapter"));
  grid->addWidget(adapterLabel, 0, 0, Qt::AlignRight);
  grid->addWidget(cbNetAdapter, 0, 1);
  auto* modes = new QHBoxLayout;
  modes->addWidget(rbStatic);
  modes->addWidget(rbDHCP);
  modes->addStretch(1);
  grid->addLayout(modes, 1, 1);
  struct Row {
    QLineEdit** edit;
    const char* name;
    const char* label;
    const char* caption;
  };
  const Row rows[] = {{&EdtDevIP, "EdtDevIP", "lblDevIP", "IP address:"},
                      {&EdtSubMark, "EdtSubMark", "lblSubMark", "Subnet mask:"},
                      {&EdtGateway, "EdtGateway", "lblGateway", "Gateway:"},
                      {&EdtDNS1, "EdtDNS1", "lblDNS1", "DNS 1:"},
                      {&EdtDNS2, "EdtDNS2", "lblDNS2", "DNS 2:"}};
  // Address rows start at grid row 2, below the adapter row and the mode row.
  int line = 2;
  for (const Row& row : rows) {
    auto* edit = new QLineEdit(this);
    // These object names matter: BtnOKClick finds the invalid field by the name that
    // ValidateNetAdapter returns.
    edit->setObjectName(QString::fromLatin1(row.name));
    edit->setMaxLength(static_cast<int>(vz::TNetAdapter::kAddressChars));
    auto* label = new QLabel(QString::fromLatin1(row.caption), this);
    label->setObjectName(QString::fromLatin1(row.label));
    label->setBuddy(edit);
    grid->addWidget(label, line, 0, Qt::AlignRight);
    grid->addWidget(edit, line, 1);
    *row.edit = edit;
    ++line;
  }
  lblMsg = new QLabel(this);
  lblMsg->setObjectName(QStringLiteral("lblMsg"));
  lblMsg->setWordWrap(true);
  lblMsg->setMinimumWidth(360);

  BtnOK = new QPushButton(QStringLiteral("OK"), this);
  BtnOK->setObjectName(QStringLiteral("BtnOK"));
  BtnOK->setDefault(true);
  BtnCancel = new QPushButton(QStringLiteral("Cancel"), this);
  BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(BtnOK);
  buttons->addWidget(BtnCancel);

  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(20, 16, 20, 14);
  root->setSpacing(12);
  root->addLayout(grid);
  root->addWidget(lblMsg);
  root->addLayout(buttons);
  root->setSizeConstraint(QLayout::SetFixedSize);

  LangForm = new TLangForm(this, langMgr);
  LangForm->setObjectName(QStringLiteral("LangForm"));
  const QString caption = LangForm->ReadFormValue(QStringLiteral("Caption"), QString());
  if (!caption.isEmpty()) setWindowTitle(caption);

  connect(cbNetAdapter, &QComboBox::currentIndexChanged, this, &TFNetCfgDlg::cbNetAdapterChange);
  connect(rbDHCP, &QRadioButton::toggled, this, &TFNetCfgDlg::UpdateControls);
  connect(BtnOK, &QPushButton::clicked, this, &TFNetCfgDlg::BtnOKClick);
  connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);

  // Until the read finishes, no adapter is selected, so the edits are read-only and OK is
  // disabled.
  lblMsg->setText(Msg("NetCfg_Reading", "Reading the network settings ..."));
  UpdateControls();
  QPointer<TFNetCfgDlg> self(this);
  QThreadPool::globalInstance()->start([self] {
    const vz::TNetCfgAccess access = vz::ReadNetCfgAccess(&RunNmcli);
    std::vector<vz::TNetAdapter> adapters;
    // When nmcli is missing, the adapters are not listed at all.
    if (access != vz::TNetCfgAccess::NoNmcli) adapters = vz::ReadNetAdapters(&RunNmcli);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self, access, adapters = std::move(adapters)]() mutable {
          if (self) self->Loaded(access, std::move(adapters));
        },
        Qt::QueuedConnection);
  });
}

QString TFNetCfgDlg::Msg(const char* key, const char* fallback) const {
  const QString text = LangForm->GetMsg(QString::fromLatin1(key));
  return text.isEmpty() ? QString::fromUtf8(fallback) : text;
}

void TFNetCfgDlg::Loaded(vz::TNetCfgAccess access, std::vector<vz::TNetAdapter> adapters) {
  busy_ = false;
  access_ = access;
  adapters_ = std::move(adapters);
  // adapters_ is replaced before the combo changes, because clear and the first addItem emit
  // currentIndexChanged, and that reaches cbNetAdapterChange.
  cbNetAdapter->clear();
  for (const vz::TNetAdapter& a : adapters_) cbNetAdapter->addItem(Q(a.Description));
  switch (access) {
    case vz::TNetCfgAccess::Writable:
      lblMsg->setText(adapters_.empty() ? Msg("NetCfg_NoAdapter", "No wired connection was found.") : QString());
      break;
    case vz::TNetCfgAccess::NoNmcli:
      lblMsg->setText(Msg("NetCfg_NoNmcli",
                          "NetworkManager (nmcli) is not available: the network settings cannot be changed here."));
      break;
    case vz::TNetCfgAccess::NotPermitted:
      lblMsg->setText(Msg("NetCfg_NotPermitted",
                          "You may not change the system's network settings: they are shown read-only."));
      break;
  }
  if (!adapters_.empty()) cbNetAdapter->setCurrentIndex(0);
  // The explicit call fills the edits and updates the controls even when the list is empty and the
  // index stays -1.
  cbNetAdapterChange(cbNetAdapter->currentIndex());
}

void TFNetCfgDlg::cbNetAdapterChange(int index) {
  // An index of -1, as after clear, leaves the edits' text as it is and only updates the controls.
  if (index < 0 || static_cast<size_t>(index) >= adapters_.size()) {
    UpdateControls();
    return;
  }
  const vz::TNetAdapter& a = adapters_[static_cast<size_t>(index)];
  (a.Dhcp ? rbDHCP : rbStatic)->setChecked(true);
  EdtDevIP->setText(Q(a.IP));
  EdtSubMark->setText(Q(a.Mask));
  EdtGateway->setText(Q(a.Gateway));
  EdtDNS1->setText(Q(a.DNS1));
  EdtDNS2->setText(Q(a.DNS2));
  UpdateControls();
}

void TFNetCfgDlg::UpdateControls() {
  // Example: with nothing busy, a writable state and adapter 0 on DHCP, the radio buttons and OK
  // are enabled but the address edits stay read-only, because DHCP supplies the addresses.
  const bool editable = !busy_ && !ReadOnly() && cbNetAdapter->currentIndex() >= 0;
  // The combo is enabled only when there is more than one adapter to choose from.
  cbNetAdapter->setEnabled(!busy_ && cbNetAdapter->count() > 1);
  rbStatic->setEnabled(editable);
  rbDHCP->setEnabled(editable);
  for (QLineEdit* e : {EdtDevIP, EdtSubMark, EdtGateway, EdtDNS1, EdtDNS2}) e->setReadOnly(!editable || rbDHCP->isChecked());
  BtnOK->setEnabled(editable);
}

void TFNetCfgDlg::BtnOKClick() {
  const int index = cbNetAdapter->currentIndex();
  // These checks repeat UpdateControls' conditions, so a call while busy or read-only does
  // nothing.
  if (busy_ || ReadOnly() || index < 0 || static_cast<size_t>(index) >= adapters_.size()) return;
  // Editing a copy leaves adapters_ as it was read; the edited values exist only in this copy.
  vz::TNetAdapter a = adapters_[static_cast<size_t>(index)];
  a.Dhcp = rbDHCP->isChecked();
  a.IP = S(EdtDevIP);
  a.Mask = S(EdtSubMark);
  a.Gateway = S(EdtGateway);
  a.DNS1 = S(EdtDNS1);
  a.DNS2 = S(EdtDNS2);
  // A non-empty result names the widget to blame. If no child has that name, the message is shown
  // without the label text and focus does not move.
  const std::string bad = vz::ValidateNetAdapter(a);
  if (!bad.empty()) {
    auto* field = findChild<QWidget*>(Q(bad));
    lblMsg->setText(Msg("NetCfg_Invalid", "Please enter a valid address:") + QLatin1Char(' ') +
                    vz::FieldLabel(this, field));
    if (field) field->setFocus();
    return;
  }
  // busy_ is set before UpdateControls so that OK and the combo are disabled and a second write
  // cannot start.
  busy_ = true;
  UpdateControls();
  lblMsg->setText(Msg("NetCfg_Writing", "Applying the network settings ..."));
  QPointer<TFNetCfgDlg> self(this);
  QThreadPool::globalInstance()->start([self, a] {
    const bool ok = vz::WriteNetAdapter(&RunNmcli, a, nullptr);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [self, ok] { if (self) self->Written(ok); }, Qt::QueuedConnection);
  });
}

// The result is shown first; the dialog closes with OK either way.
void TFNetCfgDlg::Written(bool ok) {
  busy_ = false;
  const QString text = LangForm->GetMsg(ok ? QStringLiteral("SetCfgSucceed") : QStringLiteral("SetCfgFail"));
  lblMsg->setText(text);
  // The message goes over the owner because this dialog closes right afterwards.
  vz::ShowDlgMessage(OnShowMessage, parentWidget(), text);
  accept();
}
