/*
 * Exports list data through TListViewToHtml and reads it back with the strict htmltest reader. It
 * checks that cells, title and header return exactly, that column widths become percentages, and
 * that a missing list, a missing folder, a failing write or an empty file name each give false.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "HtmlTableReader.h"
#include "ListViewToHtml.h"
#include "TestEnv.h"

namespace {

TListViewData Sample(int rows) {
  TListViewData lv;
  lv.Columns = {{"Index", 100}, {"User", 100}, {"Content", 200}};
  // Captions count down from rows to 1, and each row has two sub-items.
  for (int i = 0; i < rows; ++i) lv.Rows.push_back({std::to_string(rows - i), {"user" + std::to_string(i), "text"}});
  return lv;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(ListViewToHtml, CellsTitleAndHeaderReadBackExactly) {
  vztest::TempDir dir;
  TListViewToHtml exporter;
  TListViewData lv = Sample(9);
  // Texts from outside: none of them may become markup or be rewritten.
  lv.Rows.push_back({"AAAA", {"<script>alert(1)</script>", "a & b \"q\" 'x' AAAA %d %s"}});
  // With the row added there are 10 data rows.
  exporter.ListView = lv;
  exporter.Title = "From 2026-01-01 00:00 to 2026-01-02 00:00 <b>&";
  exporter.FileName = (dir / "out.htm").string();
  ASSERT_TRUE(exporter.Execute());

  const std::string html = ReadAll(exporter.FileName);
  EXPECT_EQ(html, exporter.Html());
  // No "<script" appears anywhere, so the cell text was escaped rather than written as markup.
  EXPECT_EQ(html.find("<script"), std::string::npos);
  const htmltest::Page page = htmltest::ReadPage(html);
  ASSERT_EQ(page.Error, "");
  EXPECT_EQ(page.Title, exporter.Title);
  EXPECT_EQ(page.Heading, exporter.Title);
  EXPECT_EQ(page.TableHeight, "220");  // 10 rows
  // Widths 100, 100 and 200 out of 400 give 25%, 25% and 50%.
  EXPECT_EQ(page.HeaderWidths, (std::vector<std::string>{"25%", "25%", "50%"}));
  // One header row plus one row for each data row.
  ASSERT_EQ(page.Rows.size(), lv.Rows.size() + 1);
  EXPECT_EQ(page.Rows[0], (std::vector<std::string>{"Index", "User", "Content"}));
  for (size_t r = 0; r < lv.Rows.size(); ++r) {
    std::vector<std::string> expect{lv.Rows[r].Caption};
    expect.insert(expect.end(), lv.Rows[r].SubItems.begin(), lv.Rows[r].SubItems.end());
    EXPECT_EQ(page.Rows[r + 1], expect) << "row " << r;
  }
  // Every line ends with CR LF; the table tag keeps its exact form.
  EXPECT_NE(html.find("\r\n<table width=100%   height=220 border=1"), std::string::npos);
  // The last 24 bytes close the table, body and page, ending with CR LF.
  EXPECT_EQ(html.substr(html.size() - 24), "</table></body></html>\r\n");
}

TEST(ListViewToHtml, ColumnSharesAndSurplusSubItems) {
  struct Case {
    std::vector<int> widths;
    std::vector<int> percents;
  };
  const Case cases[] = {
      {{100, 100, 200}, {25, 25, 50}},
      {{0, 0, 0, 0}, {25, 25, 25, 25}},  // no widths: equal shares
      {{1, 1, 1}, {33, 33, 33}},
      {{1, 7}, {12, 88}},      // 12.5 and 87.5: ties to even
      {{3, 5}, {38, 62}},      // 37.5 to 38, 62.5 to 62
      {{-5, 10}, {0, 100}},    // a negative width counts as none
      {{}, {}},
  };
  // Shares need not add up to 100: three equal widths give 33 each, 99 in all.
  for (const Case& c : cases) {
    std::vector<TListViewData::TColumn> cols;
    for (int w : c.widths) cols.push_back({"c", w});
    EXPECT_EQ(TListViewToHtml::ColumnPercents(cols), c.percents);
  }
  // Sub-items beyond the columns are left out; short rows give short rows.
  TListViewToHtml exporter;
  TListViewData lv;
  lv.Columns = {{"A", 1}, {"B", 1}};
  lv.Rows = {{"0", {"x", "surplus"}}, {"1", {}}};
  exporter.ListView = lv;
  const htmltest::Page page = htmltest::ReadPage(exporter.Html());
  ASSERT_EQ(page.Error, "");
  ASSERT_EQ(page.Rows.size(), 3u);
  EXPECT_EQ(page.Rows[1], (std::vector<std::string>{"0", "x"}));
  EXPECT_EQ(page.Rows[2], (std::vector<std::string>{"1"}));
}

TEST(ListViewToHtml, NothingWrittenWithoutListOrOnAFailedWrite) {
  vztest::TempDir dir;
  TListViewToHtml exporter;
  exporter.FileName = (dir / "none.htm").string();
  // With no list, Html is empty and Execute fails without creating the file.
  EXPECT_EQ(exporter.Html(), "");
  EXPECT_FALSE(exporter.Execute());
  EXPECT_FALSE(std::filesystem::exists(exporter.FileName));

  exporter.ListView = Sample(1);
  exporter.FileName = (dir / "missing" / "out.htm").string();  // folder does not exist
  EXPECT_FALSE(exporter.Execute());
  // /dev/full exists only on some systems, so that case runs only where it is present.
  if (std::filesystem::exists("/dev/full")) {
    exporter.FileName = "/dev/full";  // the write itself fails
    EXPECT_FALSE(exporter.Execute());
  }
  exporter.FileName.clear();
  EXPECT_FALSE(exporter.Execute());
}

}  // namespace
