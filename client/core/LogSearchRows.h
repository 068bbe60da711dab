#pragma once
// What the log search dialog shows and exports, free of widgets: the rows of
// a search result and the export's title.
#include <string>
#include <vector>

#include "ListViewToHtml.h"
#include "class_LogLst.h"

namespace vz {

// "yyyy-mm-dd hh:nn:ss" (or without ":ss") of a local date-time (days since
// 1899-12-30); "" for NaN, infinities and days outside the years 1..9999.
std::string FormatLogTime(double dateTime, bool withSeconds = true);

// One row per record, in list order (newest first): caption = count minus
// the row's position, then the kind's name (kindNames[kind]; a kind read
// from a file outside the list shows its number), the time, the user name
// and the text. Texts are the fields' bytes, at most their widths.
std::vector<TListViewData::TRow> LogResultRows(const TLogLst& result, const std::vector<std::string>& kindNames);

// "From yyyy-mm-dd hh:nn to yyyy-mm-dd hh:nn".
std::string LogExportTitle(double start, double end);

}  // namespace vz
