#pragma once
// The system parameters dialog's reboot schedule, free of widgets: the rule
// list, the time picker and the day-count list on one side, the four
// schedule bytes (rule, hour, minute, days; TRebootSchedule) on the other.
//
// Rules by index: 0 off, 1..7 a weekday, 8 Monday-Friday, 9 Monday-Saturday,
// 10 weekend, 11 every day, 12 every `days` days (the only rule with a day
// count; the day list holds "1" ... "255"). A language's rule texts replace
// the built-in ones only when there are exactly 13 of them, so a stored rule
// keeps its meaning whatever the language file says.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "AppSettings.h"

namespace vz {

constexpr int kRebootRuleCount = 13;
constexpr int kRebootIntervalRule = 12;
constexpr int kRebootMaxDays = 255;

// The built-in item texts of the rule list, by rule.
extern const std::array<const char*, kRebootRuleCount> kRebootRuleNames;

// What the three controls show.
struct TRebootControls {
  int Rule = 0;           // index in the rule list; -1 none
  int Hour = 0, Minute = 0;
  int DayIndex = 0;       // index in the day list ("1" is 0)
  bool DaysEnabled = false;
};

// Showing a schedule: the rule, the time, the day count (days - 1; "1" for
// none) and the day list enabled for rule 12 only.
TRebootControls RebootControlsOf(const TRebootSchedule& schedule);
// A change of any of the three controls: the schedule they give, and what
// they show then (the day list goes back to "1" and is disabled for any rule
// but 12). Out-of-range values are clamped.
TRebootSchedule RebootScheduleOf(const TRebootControls& controls, TRebootControls* shown);

// The rule texts of a language ("cbW1.Text", split at "/"): true with the
// 13 items, false (items untouched) for any other count.
bool RebootRuleTexts(std::string_view text, std::vector<std::string>& items);

}  // namespace vz
