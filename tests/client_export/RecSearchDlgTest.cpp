// The record search dialog: rows from the search it is given, Play through
// the file player hook with "PlayFile" log entries, To AVI and the range
// export on simulator recordings.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimeEdit>
#include <QTreeWidget>
#include <filesystem>
#include <unistd.h>

#include "DialogsTestLang.h"
#include "ExportSupport.h"
#include "DiskTable.h"
#include "RecIdx.h"
#include "RecSearchDlg.h"
#include "StorageRoots.h"
#include "TestEnv.h"
#include "class_DiskMgr.h"

namespace {

using namespace exporttest;
namespace fs = std::filesystem;

// Recording i of a fixture starts at kFirst + i × spacing seconds. With spacing 600, the third
// starts at kFirst + 1200, shown as 22:33:20.
constexpr uint32_t kFirst = 1700000000;  // 2023-11-14 22:13:20 on the record clock
// Upper bound for each qWaitFor, which keeps processing Qt events while it polls.
constexpr int kWaitMs = 60000;

// Results are listed newest first: with three files the order is 2, 1, 0. Start, end and size come
// from the simulator's record of each file.
std::vector<TRecSearchResult> ResultsOf(const TSimRecordings& rec) {
  std::vector<TRecSearchResult> out;
  // i-- > 0 counts down from size − 1 to 0 without wrapping the unsigned index.
  for (std::size_t i = rec.Files.size(); i-- > 0;) {  // newest first, as the index lists them
    const vzsim::SimRecording& r = rec.Recordings[i];
    out.push_back({rec.Files[i], 0, 1, r.start, r.end, r.size});
  }
  return out;
}

// dir is declared first, so it is destroyed last, after the simulator and dialog that use files
// inside it. The other fields record what the dialog passes to its hooks.
struct Fixture {
  vztest::TempDir dir;
  TSimRecordings rec;
  std::unique_ptr<TFRecSearchDlg> dlg;
  TRecSearchQuery asked;
  QStringList logged;
  QString played;
  bool queue = false;

  explicit Fixture(int count, int seconds, int spacing, TLangMgr* lang = nullptr) {
    rec = MakeSimRecordings((dir / "sim").string(), "h264:cif:25:256:12", count, seconds, kFirst, spacing);
    dlg = std::make_unique<TFRecSearchDlg>(nullptr, lang, (dir / "prog").string() + "/");
    const std::vector<TRecSearchResult> results = ResultsOf(rec);
    // results is captured by value, so every search returns the same rows.
    dlg->OnSearch = [this, results](const TRecSearchQuery& q) {
      asked = q;
      return results;
    };
    dlg->OnWriteLog = [this](const QString& p) { logged << p; };
    dlg->OnPlayFile = [this](const QString& list, bool q, int) {
      played = list;
      queue = q;
    };
    // Answers the folder question at once with dir/out, creating it first, so nothing waits for a
    // user.
    dlg->OnAskFolder = [this](const QString&, std::function<void(const QString&)> answer) {
      const QString out = QString::fromStdString((dir / "out").string());
      QDir().mkpath(out);
      answer(out);
    };
  }

  // A fatal assertion here ends only SearchAll, so the calling test goes on after a timeout.
  void SearchAll() {
    dlg->BtnSearchAllClick();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dlg->Searching(); }, kWaitMs));
  }
};

TEST(RecSearchDlg, SearchAllListsTheRecordingsAndPlayLogsEachFile) {
  Fixture f(3, 2, 600);
  EXPECT_FALSE(f.dlg->BtnSearch->isEnabled()) << "no device node selected";
  EXPECT_TRUE(f.dlg->rbSynchPlay->isChecked());
  f.SearchAll();
  EXPECT_EQ(f.asked.DevIP, "");
  EXPECT_EQ(f.asked.Kind, 1);
  EXPECT_EQ(f.asked.MaxCount, 100u);
  ASSERT_EQ(f.dlg->lv->topLevelItemCount(), 3);
  QTreeWidgetItem* first = f.dlg->lv->topLevelItem(0);
  // Row 0 is the newest recording, numbered 3. Column 5 holds its 2-second length.
  EXPECT_EQ(first->text(0), "3");
  EXPECT_EQ(first->text(1), QString::fromStdString(f.rec.Files[2]));
  EXPECT_EQ(first->text(3), "2023-11-14 22:33:20");
  EXPECT_EQ(first->text(5), "2");

  // Two ticked rows are played as one list, each logged.
  f.dlg->lv->topLevelItem(0)->setCheckState(0, Qt::Checked);
  f.dlg->lv->topLevelItem(2)->setCheckState(0, Qt::Checked);
  f.dlg->rbQueuePlay->setChecked(true);
  f.dlg->BtnPlayClick();
  const QString a = QString::fromStdString(f.rec.Files[2]);
  const QString c = QString::fromStdString(f.rec.Files[0]);
  // Ticked rows are played top to bottom, each path ending with a newline.
  EXPECT_EQ(f.played, a + "\n" + c + "\n");
  EXPECT_TRUE(f.queue);
  EXPECT_EQ(f.logged, (QStringList{a, c}));
}

// The storage manager's own index: the recordings reported as the recorder
// reports them, searched by the dialog between two moments.
TEST(RecSearchDlg, RowsFromTheStorageIndexOfSimulatorRecordings) {
  Fixture f(3, 2, 600);
  const std::string root = (f.dir / "rootC").string();
  fs::create_directories(root);
  ASSERT_TRUE(TStorageRoots::Mark(root));
  TStorageRoots roots;
  ASSERT_TRUE(roots.SetRoot(TDiskTable::SlotOf('C'), root));
  TDiskMgr::TOptions o;
  o.ProgramFolder = (f.dir / "prog").string() + "/";
  // The process id keeps the share name apart from other test processes.
  o.ShareName = "/vzexp_" + std::to_string(::getpid());
  o.Space = [](const std::string&, uint64_t& total, uint64_t& avail) {
    // Every root reports 100 GiB (100 << 30 bytes) total and free.
    total = avail = uint64_t{100} << 30;
    return true;
  };
  // The manager's clock is fixed at kFirst + 7200, after the last recording ends at kFirst + 1202.
  o.Now = [] { return DateTimeOfLocal(kFirst + 7200); };
  TDiskMgr disk(std::move(o));
  disk.SetRoots(roots);
  std::vector<std::string> stored;
  for (std::size_t i = 0; i < f.rec.Files.size(); ++i) {
    const vzsim::SimRecording& r = f.rec.Recordings[i];
    const fs::path dest = fs::path(root) / "Rec/127.0.0.1_7000" / fs::path(f.rec.Files[i]).filename();
    fs::create_directories(dest.parent_path());
    fs::copy_file(f.rec.Files[i], dest);
    uint32_t pos = 0;
    // pos filled by RecordStarted is passed back to RecordEnded for the same recording.
    ASSERT_TRUE(disk.RecordStarted("127.0.0.1", 7000, 0, 1, DateTimeOfLocal(r.start), dest.string(), pos));
    ASSERT_TRUE(disk.RecordEnded("127.0.0.1", 7000, 0, 1, DateTimeOfLocal(r.start), DateTimeOfLocal(r.end), r.size,
                                 dest.string(), pos));
    stored.push_back(dest.string());
  }
  f.dlg->OnSearch = [&disk](const TRecSearchQuery& q) { return disk.Search(q); };
  // From just before the second recording to the end of the day: two rows.
  const QDateTime from = QDateTime::fromSecsSinceEpoch(kFirst + 590, Qt::UTC);
  f.dlg->dtDate1->setDate(from.date());
  f.dlg->dtTime1->setTime(from.time());
  f.dlg->dtDate2->setDate(from.date());
  f.dlg->dtTime2->setTime(QTime(23, 59, 59));
  f.SearchAll();
  ASSERT_EQ(f.dlg->lv->topLevelItemCount(), 2);
  // Newest first again: stored[2], then stored[1], whose start at kFirst + 600 shows as 22:23:20.
  EXPECT_EQ(f.dlg->lv->topLevelItem(0)->text(1), QString::fromStdString(stored[2]));
  EXPECT_EQ(f.dlg->lv->topLevelItem(1)->text(1), QString::fromStdString(stored[1]));
  EXPECT_EQ(f.dlg->lv->topLevelItem(1)->text(3), "2023-11-14 22:23:20");
  EXPECT_EQ(f.dlg->lv->topLevelItem(1)->text(5), "2");
}

TEST(RecSearchDlg, ToAVIOpensTheExportWithTheTickedFiles) {
  Fixture f(2, 2, 600);
  f.SearchAll();
  QStringList sources;
  QString folder;
  f.dlg->OnOpenExport = [&](const QStringList& s, const QString& d) {
    sources = s;
    folder = d;
  };
  f.dlg->BtnToAVIClick();
  EXPECT_TRUE(sources.isEmpty()) << "nothing ticked or selected: nothing happens";
  // Rows are newest first, so ticking row 1 picks the older file, Files[0].
  f.dlg->lv->topLevelItem(1)->setCheckState(0, Qt::Checked);
  f.dlg->BtnToAVIClick();
  EXPECT_EQ(sources, QStringList{QString::fromStdString(f.rec.Files[0])});
  // The folder is the one the fixture's OnAskFolder hook answered.
  EXPECT_EQ(folder.toStdString(), (f.dir / "out").string());
}

TEST(RecSearchDlg, RangeExportWritesOneFileAndSumPerCamera) {
  // Spacing equals the 4-second length, so the second file starts where the first ends. The range
  // from kFirst + 2 to kFirst + 6 therefore crosses the split.
  Fixture f(2, 4, 4);  // two files back to back
  f.SearchAll();
  const QDateTime from = QDateTime::fromSecsSinceEpoch(kFirst + 2, Qt::UTC);
  f.dlg->dtDate1->setDate(from.date());
  f.dlg->dtTime1->setTime(from.time());
  f.dlg->dtDate2->setDate(from.date());
  f.dlg->dtTime2->setTime(from.time().addSecs(4));
  f.dlg->cbRangeFormat->setCurrentIndex(1);  // MKV
  bool ended = false;
  // The export runs without blocking the caller; this hook is what the wait below polls.
  f.dlg->OnRangeExported = [&ended] { ended = true; };
  f.dlg->BtnExportRangeClick();
  ASSERT_TRUE(QTest::qWaitFor([&] { return ended; }, kWaitMs));
  EXPECT_EQ(f.dlg->MsgLabel->text(), "Succeeded");
  int mkv = 0, sums = 0;
  for (const auto& e : fs::directory_iterator(f.dir / "out")) {
    // All the results come from one simulated camera, so one MKV and one .sha256 are expected.
    mkv += e.path().extension() == ".mkv";
    sums += e.path().extension() == ".sha256";
  }
  EXPECT_EQ(mkv, 1);
  EXPECT_EQ(sums, 1);
}

// With VZ_SCREENSHOT_DIR set (under Xvfb), the dialog with results, in
// English and Chinese.
TEST(RecSearchDlg, ScreenshotWithResults) {
  const QByteArray shots = qgetenv("VZ_SCREENSHOT_DIR");
  if (shots.isEmpty()) GTEST_SKIP() << "VZ_SCREENSHOT_DIR not set";
  dlgtest::Languages langs;
  const char* names[][2] = {{"English", "en"}, {"简体中文", "cn"}};
  for (const auto& n : names) {
    langs.Select(n[0]);
    // A new fixture for each language, so each screenshot comes from a dialog built after Select.
    Fixture f(4, 2, 600, &langs.Mgr());
    f.SearchAll();
    f.dlg->lv->topLevelItem(1)->setCheckState(0, Qt::Checked);
    f.dlg->show();
    f.dlg->resize(1200, 560);
    EXPECT_TRUE(f.dlg->grab().toImage().save(QString::fromLocal8Bit(shots) +
                                             QStringLiteral("/recsearch_results_%1.png").arg(n[1])));
  }
}

}  // namespace
