/*
 * Builds the report page as one string from the copied list, escaping every text, then writes it
 * to the file in one go. Execute calls Html, which uses ColumnPercents for the header widths and
 * EscapeHtml for each text.
 */
#include "ListViewToHtml.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "LogWriter.h"

std::string TListViewToHtml::EscapeHtml(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      // Single quotes are escaped too, so a text stays inert inside an attribute quoted either
      // way.
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

std::vector<int> TListViewToHtml::ColumnPercents(const std::vector<TListViewData::TColumn>& columns) {
  std::vector<int> out;
  if (columns.empty()) return out;
  double total = 0;
  for (const auto& c : columns) total += c.Width > 0 ? c.Width : 0;
  for (const auto& c : columns) {
    // Widths 1 and 39 give 2.5 and 97.5, rounded to 2 and 98. Three zero widths give 33 each, so
    // the shares need not sum to 100.
    const double share = total > 0 ? (c.Width > 0 ? c.Width : 0) / total * 100.0 : 100.0 / columns.size();
    out.push_back(static_cast<int>(std::nearbyint(share)));  // the default mode rounds ties to even
  }
  return out;
}

std::string TListViewToHtml::Html() const {
  if (!ListView) return {};
  const TListViewData& lv = *ListView;
  const std::string title = EscapeHtml(Title);
  std::string page;
  auto line = [&page](std::string_view text) {
    page += text;
    page += "\r\n";
  };
  line("<html><head><title>" + title + "</title>");
  line("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=" + EscapeHtml(Charset) + "\">");
  line("</head><body>");
  line("<style type=\"text/css\"><!--body,td,th{font-family:Tahoma;font-size:8pt;}"
       ".style1{font-size: 16pt;font-weight: bold;}--></style>");
  line("<p align=\"center\" class=\"style1\">" + title + "</p>");
  // The table height is 20 pixels per row plus 20 for the header row: 3 rows give 80.
  line("<table width=100%   height=" + std::to_string(20 * static_cast<long long>(lv.Rows.size()) + 20) +
       " border=1 cellpadding=0 cellspacing=0 bordercolor=#CCCCCC>");
  line("  <tr bgcolor=#FCD150>");
  const std::vector<int> percents = ColumnPercents(lv.Columns);
  for (size_t i = 0; i < lv.Columns.size(); ++i) {
    line("    <td width=" + std::to_string(percents[i]) + "%   ><div align=center><strong>" +
         EscapeHtml(lv.Columns[i].Caption) + "</strong></div></td>");
  }
  line("  </tr>");
  // Only Columns.size()-1 sub-items fit beside the caption cell. Extra sub-items are dropped, and
  // missing ones leave the row short.
  const size_t subItemCells = lv.Columns.empty() ? 0 : lv.Columns.size() - 1;
  for (const auto& row : lv.Rows) {
    line("  <tr>");
    line("    <td><div align=\"center\">" + EscapeHtml(row.Caption) + "</div></td>");
    for (size_t i = 0; i < row.SubItems.size() && i < subItemCells; ++i) {
      line("    <td><div align=\"center\">" + EscapeHtml(row.SubItems[i]) + "</div></td>");
    }
    line("  </tr>");
  }
  line("</table></body></html>");
  return page;
}

bool TListViewToHtml::Execute() const {
  if (!ListView || FileName.empty()) return false;
  const std::string page = Html();
  // The page is built before the file is opened, and "wb" writes the CR LF line ends unchanged.
  std::FILE* f = std::fopen(FileName.c_str(), "wb");
  if (!f) {
    vz::WriteLogF("export: cannot create %s: %s", FileName.c_str(), std::strerror(errno));
    return false;
  }
  const bool written = std::fwrite(page.data(), 1, page.size(), f) == page.size();
  // fclose is checked too, because buffered bytes are only flushed there and that flush can fail.
  const bool closed = std::fclose(f) == 0;
  if (!written || !closed) {
    vz::WriteLogF("export: writing %s failed", FileName.c_str());
    return false;
  }
  return true;
}
