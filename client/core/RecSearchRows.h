#pragma once
// The record search dialog's rules without widgets: the texts of its result
// rows, which files Play and To AVI take, and the file list handed to the
// SDK's file player.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "RecIdxSearch.h"

namespace vz {

struct TRecSearchRow {
  std::string Index;  // result count - row number: the first row has the highest
  std::string FileName;
  std::string FileSize;  // megabytes, two decimals, thousands separated: "1,234.56 M"
  std::string StartTime;  // "yyyy-MM-dd hh:mm:ss"; empty when 0
  std::string EndTime;  // the same; `recording` when the end is 0
  std::string TimeLen;  // end - start in seconds; empty when the end is 0
};

std::vector<TRecSearchRow> RecSearchRows(const std::vector<TRecSearchResult>& results, const std::string& recording);

// A second of the record clock as "yyyy-MM-dd hh:mm:ss" ("" for 0).
std::string RecTimeText(uint32_t seconds);
// Megabytes with two decimals and thousands separators, then " M".
std::string MegabyteText(uint64_t bytes);

// The files an action takes: the trimmed paths of the ticked rows (in list
// order) that pass `keep`; when none does, the selected row's path if it
// passes; else none. selected is -1 when no row is selected.
std::vector<std::string> PickRecFiles(const std::vector<std::string>& paths, const std::vector<bool>& ticked,
                                      int selected, const std::function<bool(const std::string&)>& keep);
// The player's file list: each path followed by a line break.
std::string PlayFileList(const std::vector<std::string>& paths);

}  // namespace vz
