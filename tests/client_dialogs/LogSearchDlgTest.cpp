// The log search dialog: a search and an export on worker threads, waited
// for on what the dialog shows.
#include <gtest/gtest.h>

#include <QApplication>
#include <atomic>
#include <memory>
#include <QComboBox>
#include <QDateEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <QTreeWidget>
#include <fstream>
#include <sstream>

#include "DialogsTestLang.h"
#include "HtmlTableReader.h"
#include "LogSearchDlg.h"
#include "TestEnv.h"
#include "WaitEvents.h"
#include "class_Dbf.h"
#include "class_LogLst.h"

namespace {

// The store's clock returns now, so each log entry gets the time set just before it is written:
// hours 7, 9, 10, 11 and 13, of which the search window from 8:00 to 12:00 holds 9, 10 and 11.
struct LogDlg : ::testing::Test {
  dlgtest::Languages langs;
  vztest::TempDir dir;
  double now = 0;
  std::unique_ptr<TDbf> dbf;
  std::unique_ptr<TFLogSearchDlg> dlg;
  QStringList messages;
  QStringList opened;

  void SetUp() override {
    // dlg is declared after dbf, so the dialog is destroyed first while the store its search
    // handler points to still exists.
    dbf = std::make_unique<TDbf>(dir.str() + "/", dir.str() + "/vzLog/", [this] { return now; });
    const struct {
      int hour;
      uint8_t kind;
      const char* user;
      const char* text;
    } entries[] = {{7, 1, "admin", "before"},          {9, 1, "admin", "login"},
                   {10, 2, "<script>", "AAAA & <b>"}, {11, 1, "op", "%s %d"},
                   {13, 2, "admin", "after"}};
    for (const auto& e : entries) {
      now = vz::EncodeLocalDateTime(2026, 12, 12, e.hour);
      ASSERT_TRUE(dbf->WriteLog(e.kind, e.user, e.text));
    }
    dlg = std::make_unique<TFLogSearchDlg>(nullptr, &langs.Mgr());
    dlg->OnSearchLog = [db = dbf.get()](TLogLst& result, uint8_t kind, double end, double start) {
      return db->SearchLog(result, kind, end, start);
    };
    // Messages and opened files are recorded instead of shown, so tests can wait on them.
    dlg->OnShowMessage = [this](const QString& text) { messages << text; };
    dlg->OnOpenFile = [this](const QString& file) { opened << file; };
    dlg->dtDate1->setDate(QDate(2026, 12, 12));
    dlg->dtDate2->setDate(QDate(2026, 12, 12));
    dlg->dtTime1->setTime(QTime(8, 0));
    dlg->dtTime2->setTime(QTime(12, 0));
  }
  // Waits until the dialog reports its search finished; an ASSERT failing here ends only this
  // helper, not the calling test.
  void Search(int kind) {
    dlg->cbLogType->setCurrentIndex(kind);
    dlg->BtnSearchClick();
    ASSERT_TRUE(vztest::WaitEvents([this] { return !dlg->Searching(); }));
  }
};

// The combo has four kinds from the language file; kind 0 lists all three entries in the window,
// newest first, the first numbered 3.
TEST_F(LogDlg, KindsFromTheLanguageAndTheirSearches) {
  ASSERT_EQ(dlg->cbLogType->count(), 4);
  EXPECT_EQ(dlg->cbLogType->itemText(1), "Operation");
  Search(0);
  ASSERT_EQ(dlg->lv->topLevelItemCount(), 3);
  const QTreeWidgetItem* first = dlg->lv->topLevelItem(0);
  EXPECT_EQ(first->text(0), "3");
  EXPECT_EQ(first->text(1), "Operation");
  EXPECT_EQ(first->text(2), "2026-12-12 11:00:00");
  EXPECT_EQ(first->text(4), "%s %d");
  EXPECT_EQ(dlg->lv->topLevelItem(1)->text(1), "Normal");
  // Kind 2 finds only the 10:00 entry, since the 13:00 entry of that kind falls outside the
  // window.
  Search(2);
  ASSERT_EQ(dlg->lv->topLevelItemCount(), 1);
  EXPECT_EQ(dlg->lv->topLevelItem(0)->text(3), "<script>");
  Search(3);
  EXPECT_EQ(dlg->lv->topLevelItemCount(), 0);
}

// The file name is answered at once, the button is expected enabled again right after the click,
// and clearing the list shows the worker exports a copy of the rows.
TEST_F(LogDlg, ExportWritesTheRowsOnAWorkerAndOpensThePage) {
  Search(0);
  const std::string file = dir.str() + "/log.htm";
  dlg->OnAskFileName = [&file](std::function<void(const QString&)> answer) {
    answer(QString::fromStdString(file));
  };
  dlg->BtnExportClick();
  EXPECT_TRUE(dlg->BtnExport->isEnabled());
  dlg->lv->clear();  // the export works on its own copy
  ASSERT_TRUE(vztest::WaitEvents([this] { return !opened.isEmpty() || !messages.isEmpty(); }));
  ASSERT_EQ(opened, QStringList{QString::fromStdString(file)});
  std::ifstream in(file, std::ios::binary);
  std::stringstream html;
  html << in.rdbuf();
  const htmltest::Page page = htmltest::ReadPage(html.str());
  ASSERT_EQ(page.Error, "");
  EXPECT_EQ(page.Title, "From 2026-12-12 08:00 to 2026-12-12 12:00");
  // Four rows: the header and the three searched entries; the reader returns the user and content
  // texts as they were logged.
  ASSERT_EQ(page.Rows.size(), 4u);
  EXPECT_EQ(page.Rows[0], (std::vector<std::string>{"Index", "Type", "Time", "User", "Content"}));
  EXPECT_EQ(page.Rows[2], (std::vector<std::string>{"2", "Normal", "2026-12-12 10:00:00", "<script>", "AAAA & <b>"}));
  EXPECT_EQ(page.TableHeight, "80");
}

// Exporting into a folder that does not exist gives one failure message naming the file and opens
// nothing.
TEST_F(LogDlg, FailedExportShowsAFailureAndOpensNothingCancelDoesNothing) {
  Search(0);
  const QString bad = QString::fromStdString(dir.str() + "/missing/log.htm");
  dlg->OnAskFileName = [&bad](std::function<void(const QString&)> answer) { answer(bad); };
  dlg->BtnExportClick();
  ASSERT_TRUE(vztest::WaitEvents([this] { return !messages.isEmpty(); }));
  EXPECT_EQ(messages[0], "The file " + bad + " could not be saved.");
  EXPECT_TRUE(opened.isEmpty());

  // An empty answer counts as cancel; processing pending events checks that no message or open
  // follows.
  dlg->OnAskFileName = [](std::function<void(const QString&)> answer) { answer(QString()); };
  dlg->BtnExportClick();
  EXPECT_TRUE(dlg->BtnExport->isEnabled());
  QApplication::processEvents();
  EXPECT_EQ(messages.size(), 1);
  EXPECT_TRUE(opened.isEmpty());
}

}  // namespace

namespace {

// A dialog closed while its workers run: the search result is dropped, the
// export still writes and opens its page.
TEST_F(LogDlg, WorkersOutliveAClosedDialog) {
  // The search handler is replaced by one that sets a shared flag, which stays alive after the
  // dialog is destroyed so the wait can read it.
  Search(0);
  auto searched = std::make_shared<std::atomic<bool>>(false);
  dlg->OnSearchLog = [db = dbf.get(), searched](TLogLst& result, uint8_t kind, double end, double start) {
    const bool ok = db->SearchLog(result, kind, end, start);
    searched->store(true);
    return ok;
  };
  const QString file = QString::fromStdString(dir.str() + "/closed.htm");
  dlg->OnAskFileName = [&file](std::function<void(const QString&)> answer) { answer(file); };
  // Export and search are both started, then the dialog is destroyed while they run; the test
  // waits until the search has run and the page was opened.
  dlg->BtnExportClick();
  dlg->BtnSearchClick();
  dlg.reset();
  ASSERT_TRUE(vztest::WaitEvents([&] { return searched->load() && !opened.isEmpty(); }));
  QApplication::processEvents();  // the search's result reaches no dialog
  EXPECT_EQ(opened, QStringList{file});
  EXPECT_TRUE(messages.isEmpty());
}

}  // namespace
