#pragma once
// The record configuration dialog's rules, without a window: the weekday
// labels, sizes in GB, the copy buttons and the OK step that carries the
// schedules into the application's registry.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TDevLst;
struct TDevRecord;

namespace vz {

// The items of a delimited text ("Week/Sun/Mon ..."): split at "/" and at
// spaces, except inside double quotes, empty items dropped. Missing or short:
// the corner "" and "0".."6" fill the eight labels.
std::array<std::string, 8> WeekLabels(std::string_view text);

// MB as gigabytes of 1000 MB with two decimals and thousands separators
// ("250.00", "1,234.57").
std::string GigabytesText(uint32_t megabytes);

// "Group Same" (sameGroupOnly) copies from's RecStyle, RecStreamType and Plan
// to every record of lst with from's PlayGroup; "All Same" to every record
// whose PlayGroup is not 0. Answers the number of records changed.
int CopySchedule(TDevLst& lst, const TDevRecord& from, bool sameGroupOnly);

// OK: every record of the dialog's list found in the application's registry
// (same DevIP, DataPort, Chl) takes the dialog record's schedule fields.
int ApplySchedules(TDevLst& dialogList, TDevLst& appList);

}  // namespace vz
