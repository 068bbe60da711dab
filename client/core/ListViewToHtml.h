#pragma once
// TListViewToHtml: writes the rows of a report list as an HTML page (the log
// search dialog's export). It works on a copy of the list's columns and rows
// (TListViewData), taken on the GUI thread, so the page can be written on a
// worker thread while the dialog stays usable and changes its list.
//
// Every text written (title, charset, captions, cells) is HTML-escaped: user
// and device names come from outside and must never become markup. The
// width attributes carry their percent signs directly, so no cell text is
// ever rewritten. Columns whose widths sum to zero get equal shares.
//
// Threads: an object is used by one thread at a time.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct TListViewData {
  struct TColumn {
    std::string Caption;  // UTF-8
    int Width = 0;        // pixels; negative counts as 0
  };
  struct TRow {
    std::string Caption;               // UTF-8
    std::vector<std::string> SubItems;  // UTF-8, the columns after the first
  };
  std::vector<TColumn> Columns;
  std::vector<TRow> Rows;
};

class TListViewToHtml {
 public:
  // The list to export; nothing is written without one.
  std::optional<TListViewData> ListView;
  std::string FileName;
  std::string Title;
  std::string Charset = "UTF-8";
  // The caller opens the written page with the desktop's program after an
  // Execute that answered true (on the thread it chooses); never after a
  // failed write.
  bool Open = false;

  // The page, lines ended by CR LF. "" without ListView.
  std::string Html() const;
  // Writes Html() to FileName (created or truncated); true when every byte
  // was written and the file closed. False without ListView or FileName.
  bool Execute() const;

  // Each column's share of the summed widths in percent, rounded to the
  // nearest integer (ties to even); equal shares when the sum is 0.
  static std::vector<int> ColumnPercents(const std::vector<TListViewData::TColumn>& columns);
  // text with &, <, >, " and ' as character references.
  static std::string EscapeHtml(std::string_view text);
};
