/*
 * Read-only view of the device's storage. LoadPage first shows the Dev copy at once, then asks
 * Exchange to read the disk configuration from the device. On success it stores the result in both
 * Dev and Edit, so no pending edit remains, and it shows the copy again whatever the outcome. The
 * refresh button is wired straight to LoadPage.
 */
#include "DevSetup_Disk.h"

#include <QLineEdit>
#include <QPushButton>

#include "class_AxPlay.h"
#include "class_FDevSetupDlg.h"

namespace vzsdk {

TDevSetup_Disk::TDevSetup_Disk(TFDevSetupDlg& dlg) : TDevSetupPage(dlg, "tsDiskCfg") {
  EdtDiskName = AddEdit("EdtDiskName", "LblDiskName", QStringLiteral("Disk:"), 0, 19);
  EdtDiskSize = AddEdit("EdtDiskSize", "LblDiskSize", QStringLiteral("Size:"), 1, 12);
  EdtDiskFree = AddEdit("EdtDiskFree", "LblDiskFree", QStringLiteral("Free:"), 2, 12);
  EdtDiskMinFree = AddEdit("EdtDiskMinFree", "LblDiskMinFree", QStringLiteral("Keep free:"), 3, 12);
  for (QLineEdit* e : {EdtDiskName, EdtDiskSize, EdtDiskFree, EdtDiskMinFree}) e->setReadOnly(true);
  BtnDiskRefresh = AddApply("BtnDiskRefresh");
  BtnDiskRefresh->setText(QStringLiteral("Refresh"));
  connect(BtnDiskRefresh, &QPushButton::clicked, this, &TDevSetup_Disk::LoadPage);
}

void TDevSetup_Disk::LoadPage() {
  Show();
  dlg_.Exchange(
      [](TAxPlay& p, TDevSetupCopies& c) {
        vz::TDiskCfg disk{};
        // On failure neither copy changes and the lambda returns false.
        if (!p.GetDiskCfg(&disk, false)) return false;
        c.Dev.Disk = disk;
        c.Edit.Disk = disk;
        return true;
      },
      [this](bool) { Show(); });
}

void TDevSetup_Disk::Show() {
  const vz::TDiskCfg& d = dlg_.Copies().Dev.Disk;
  const QString name = Shown(d.DiskName);
  EdtDiskName->setText(name);
  // An empty name means no disk, so the numbers are blanked instead of showing zeros.
  const bool disk = !name.isEmpty();
  EdtDiskSize->setText(disk ? QString::number(d.DiskSize) : QString());
  EdtDiskFree->setText(disk ? QString::number(d.FreeSpace) : QString());
  EdtDiskMinFree->setText(disk ? QString::number(d.MinFree) : QString());
}

}  // namespace vzsdk
