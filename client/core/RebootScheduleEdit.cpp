/*
 * Converts between the four stored reboot schedule bytes and the three controls that show them,
 * and splits a language's rule list text. RebootControlsOf caps stored values that the controls
 * cannot show. RebootScheduleOf clamps each control, builds the bytes, and reports through shown
 * what the controls must then display. Feeding that shown state back in gives the same schedule.
 */
#include "RebootScheduleEdit.h"

#include <algorithm>

namespace vz {

const std::array<const char*, kRebootRuleCount> kRebootRuleNames = {
    "w_close", "w_1", "w_2", "w_3", "w_4", "w_5", "w_6", "w_7", "w_1_5", "w_1_6", "w_6_7", "w_1_7", "w_Interval"};

TRebootControls RebootControlsOf(const TRebootSchedule& schedule) {
  TRebootControls c;
  // A stored rule past 12 selects nothing (-1) instead of a wrong rule.
  c.Rule = schedule.W < kRebootRuleCount ? schedule.W : -1;
  c.Hour = std::min<int>(schedule.start_h, 23);
  c.Minute = std::min<int>(schedule.start_m, 59);
  c.DaysEnabled = schedule.W == kRebootIntervalRule;
  // Days 0 (any rule but 12) shows "1" at index 0; days 7 shows index 6.
  c.DayIndex = schedule.days >= 1 ? schedule.days - 1 : 0;
  return c;
}

TRebootSchedule RebootScheduleOf(const TRebootControls& controls, TRebootControls* shown) {
  TRebootControls c = controls;
  // No selection (-1) becomes rule 0, off.
  c.Rule = std::clamp(c.Rule, 0, kRebootRuleCount - 1);
  c.Hour = std::clamp(c.Hour, 0, 23);
  c.Minute = std::clamp(c.Minute, 0, 59);
  c.DaysEnabled = c.Rule == kRebootIntervalRule;
  // For rule 12, index 300 clamps to 254 and gives days 255; for every other rule the index and
  // days become 0.
  c.DayIndex = c.DaysEnabled ? std::clamp(c.DayIndex, 0, kRebootMaxDays - 1) : 0;
  TRebootSchedule s;
  s.W = static_cast<uint8_t>(c.Rule);
  s.start_h = static_cast<uint8_t>(c.Hour);
  s.start_m = static_cast<uint8_t>(c.Minute);
  s.days = c.DaysEnabled ? static_cast<uint8_t>(c.DayIndex + 1) : 0;
  if (shown != nullptr) *shown = c;
  return s;
}

bool RebootRuleTexts(std::string_view text, std::vector<std::string>& items) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    const size_t slash = text.find('/', start);
    parts.emplace_back(text.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
    if (slash == std::string_view::npos) break;
    start = slash + 1;
    // Stops once a 14th item appears, so a long text is not split to its end. A trailing "/" adds
    // an empty last item.
    if (parts.size() > kRebootRuleCount) return false;
  }
  if (parts.size() != kRebootRuleCount) return false;
  items = std::move(parts);
  return true;
}

}  // namespace vz
