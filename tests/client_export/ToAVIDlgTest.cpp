// The AVI export dialog on simulator recordings: it starts on its own,
// converts on a worker, shows each file and the result, opens the folder at
// the end; Cancel hides it at once and it ends when the worker has.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QTest>
#include <filesystem>

#include "ExportSupport.h"
#include "TestEnv.h"
#include "ToAVIDlg.h"

namespace {

using namespace exporttest;
namespace fs = std::filesystem;

constexpr uint32_t kFirst = 1700000000;
constexpr int kWaitMs = 60000;

QStringList Sources(const TSimRecordings& rec) {
  QStringList out;
  for (const std::string& f : rec.Files) out << QString::fromStdString(f);
  return out;
}

TEST(ToAVIDlg, ConvertsEveryFileAndOpensTheFolder) {
  vztest::TempDir dir;
  const TSimRecordings rec = MakeSimRecordings((dir / "sim").string(), "h264:cif:25:256:25", 2, 2, kFirst, 600);
  ASSERT_EQ(rec.Files.size(), 2u);
  QStringList sources = Sources(rec);
  sources << sources[0];  // the same file twice: two targets
  const QString out = QString::fromStdString((dir / "out").string());
  QDir().mkpath(out);
  QPointer<TFToAVIDlg> dlg = new TFToAVIDlg(nullptr, nullptr, sources, out);
  QString opened;
  dlg->OnOpenFolder = [&opened](const QString& f) { opened = f; };
  int result = -1;
  QObject::connect(dlg, &QDialog::finished, [&result](int r) { result = r; });
  dlg->show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return result >= 0; }, kWaitMs));
  EXPECT_EQ(result, QDialog::Accepted);
  EXPECT_EQ(opened, out);
  ASSERT_EQ(dlg->Results().size(), 3u);
  for (vz::TConvertResult r : dlg->Results()) EXPECT_EQ(r, vz::TConvertResult::Ok);
  EXPECT_EQ(dlg->MsgLabel->text(), QStringLiteral("Succeeded"));
  EXPECT_EQ(dlg->EdtSrc->text(), sources[2]);
  ASSERT_EQ(dlg->Targets().size(), 3);
  EXPECT_NE(dlg->Targets()[0], dlg->Targets()[2]);
  for (const QString& t : dlg->Targets()) EXPECT_TRUE(fs::exists(t.toStdString())) << t.toStdString();
  delete dlg;
}

TEST(ToAVIDlg, CancelHidesAtOnceAndConvertsNothingMore) {
  vztest::TempDir dir;
  const TSimRecordings rec = MakeSimRecordings((dir / "sim").string(), "h264:cif:25:256:25", 3, 6, kFirst, 600);
  const QString out = QString::fromStdString((dir / "out").string());
  QDir().mkpath(out);
  auto* dlg = new TFToAVIDlg(nullptr, nullptr, Sources(rec), out);
  bool opened = false;
  dlg->OnOpenFolder = [&opened](const QString&) { opened = true; };
  int result = -1;
  QObject::connect(dlg, &QDialog::finished, [&result](int r) { result = r; });
  dlg->show();
  // Cancel before the timer has started the work (cancelling a file part-way
  // is AviBatch's test: here the dialog's side of it).
  dlg->BtnCancelClick();
  EXPECT_FALSE(dlg->isVisible());
  ASSERT_TRUE(QTest::qWaitFor([&] { return result >= 0; }, kWaitMs));
  EXPECT_EQ(result, QDialog::Rejected);
  EXPECT_FALSE(opened);
  EXPECT_TRUE(dlg->Results().empty());
  EXPECT_FALSE(dlg->Running());
  for (const QString& t : dlg->Targets()) EXPECT_FALSE(fs::exists(t.toStdString()));
  delete dlg;
}

// With VZ_SCREENSHOT_DIR set (under Xvfb), the dialog mid-run.
TEST(ToAVIDlg, ScreenshotMidRun) {
  const QByteArray shots = qgetenv("VZ_SCREENSHOT_DIR");
  if (shots.isEmpty()) GTEST_SKIP() << "VZ_SCREENSHOT_DIR not set";
  vztest::TempDir dir;
  const TSimRecordings rec = MakeSimRecordings((dir / "sim").string(), "h264:cif:25:256:25", 2, 120, kFirst, 600);
  const QString out = QString::fromStdString((dir / "out").string());
  QDir().mkpath(out);
  auto* dlg = new TFToAVIDlg(nullptr, nullptr, Sources(rec), out);
  dlg->OnOpenFolder = [](const QString&) {};
  dlg->show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return dlg->PB->value() > 100 && dlg->PB->value() < 900; }, kWaitMs));
  const QImage shot = dlg->grab().toImage();
  EXPECT_TRUE(shot.save(QString::fromLocal8Bit(shots) + QStringLiteral("/toavi_midrun.png")));
  dlg->BtnCancelClick();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !dlg->Running(); }, kWaitMs));
  delete dlg;
}

}  // namespace
