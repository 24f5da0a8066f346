// The year at a glance: one block of rows a month, one column a day.
#include <array>

#include "check.h"
#include "daydata/daydata.h"

namespace yestral::check {
namespace {

// Label cuts as well as pads to these widths. "September" has 9 letters and "witticisms" ends at
// column 20, so each still leaves a space; a longer name would run into its neighbour or lose
// letters.
constexpr std::size_t kMonthWidth = 10;
constexpr std::size_t kLabelWidth = 21;
constexpr int kDaysInAGroup = 10;  // a space after days 10, 20 and 30

// How many records of a section a date shows; nothing when its file could
// not be checked.
using Count = std::optional<std::size_t>;

// A count of 0 means known to be none, an empty one means unknown. Without a bulletin the counts
// stay 0, and it is `bulletin` that tells this date from one whose files hold no records for it.
struct DateCounts {
  Count events = 0;
  Count birthdays = 0;
  Count witticisms = 0;
  std::size_t hidden = 0;
  bool bulletin = true;  // false when the run cannot open the day file
  [[nodiscard]] bool Unknown() const { return !events || !birthdays || !witticisms; }
  // Unknown is tested before the counts are read, as reading an empty optional is undefined. A
  // date with an unknown count is therefore not called empty, even if its other counts are 0.
  [[nodiscard]] bool ShowsNothing() const {
    return !bulletin || (!Unknown() && *events + *birthdays + *witticisms == 0);
  }
};

// Null stands both for a file without a report and for a key the report lacks, so CountDate checks
// the report itself first. The pointer leads into the file's report and lasts no longer than that.
const KeyOutcome* OutcomeFor(const DataFile& file, const std::string& key) {
  if (!file.report) return nullptr;
  const auto found = file.report->keys.find(key);
  return found == file.report->keys.end() ? nullptr : &found->second;
}

DateCounts CountDate(const CheckedDataSet& data_set, int month, int day) {
  const daydata::KeyDigits digits = daydata::FormKeyDigits(day, month);
  // The data set holds the day files in month order from January, with wit.wit last, so `month`
  // must be within 1 to 12.
  const DataFile& day_file = data_set.at(static_cast<std::size_t>(month - 1));
  DateCounts counts;
  // Without its day file the run writes no bulletin at all.
  counts.bulletin = day_file.read != ReadOutcome::kMissing && day_file.read != ReadOutcome::kCannotOpen;
  if (!counts.bulletin) return counts;
  // `shown` is a reference into `counts`, so the loop below fills the three fields in place.
  const struct {
    daydata::KeyKind kind;
    const DataFile& file;
    Count& shown;
  } sections[] = {{daydata::KeyKind::kEvent, day_file, counts.events},
                  {daydata::KeyKind::kBirthday, day_file, counts.birthdays},
                  {daydata::KeyKind::kWitticism, data_set.back(), counts.witticisms}};
  for (const auto& section : sections) {
    // A missing wit.wit shows no witticism.
    if (section.file.read == ReadOutcome::kMissing || section.file.read == ReadOutcome::kCannotOpen) continue;
    // The file was found but has no report, so the count becomes unknown and prints as "?". A key
    // that a report does not list keeps its 0.
    if (!section.file.report) {
      section.shown.reset();
    } else if (const KeyOutcome* outcome = OutcomeFor(section.file, daydata::FormKey(section.kind, digits))) {
      section.shown = outcome->shown;
      // Hidden records are summed over the three sections, as the marks row has one cell per date.
      counts.hidden += outcome->hidden;
    }
  }
  return counts;
}

// Gives one character for any count, to keep a day one column wide: 7 gives "7", 12 gives "+".
char CountCell(Count count) {
  if (!count) return '?';
  if (*count == 0) return '.';
  if (*count > 9) return '+';
  return static_cast<char>('0' + *count);
}

std::string Label(std::string_view month, std::string_view row) {
  std::string label(month);
  label.resize(kMonthWidth, ' ');
  label += row;
  label.resize(kLabelWidth, ' ');
  return label;
}

// The cells of one row: `cell` for each day of the month, blank for the days
// it does not have, a space between groups of ten.
template <typename Cell>
std::string Cells(int month, Cell cell) {
  std::string cells;
  for (int day = 1; day <= 31; ++day) {
    // `cell` is called just for days the month has, so callers may look the day up without
    // checking it.
    cells += day <= DaysInMonth(month) ? cell(day) : ' ';
    // Ruler puts its spaces after the same days; changing one without the other would shift the
    // digits off their columns.
    if (day % kDaysInAGroup == 0) cells += ' ';
  }
  while (!cells.empty() && cells.back() == ' ') cells.pop_back();
  return cells;
}

std::string Ruler() {
  // Starts from an empty label so that day 1 falls on the first cell of the rows. Day 20 gets "2"
  // above "0", day 21 a blank above "1".
  std::string tens = Label("", "");
  std::string units = tens;
  for (int day = 1; day <= 31; ++day) {
    tens += day % kDaysInAGroup == 0 ? static_cast<char>('0' + day / kDaysInAGroup) : ' ';
    units += static_cast<char>('0' + day % kDaysInAGroup);
    if (day % kDaysInAGroup == 0) {
      tens += ' ';
      units += ' ';
    }
  }
  while (tens.back() == ' ') tens.pop_back();
  return tens + "\n" + units + "\n";
}

}  // namespace

std::string FormatYear(const CheckedDataSet& data_set) {
  std::string out = "What each date's bulletin shows (29 February as in a leap year):\n\n" + Ruler();
  std::size_t total_events = 0;
  std::size_t total_birthdays = 0;
  std::size_t total_witticisms = 0;
  std::size_t total_hidden = 0;
  std::size_t unknown_dates = 0;
  std::size_t dates = 0;
  std::size_t empty_dates = 0;
  std::size_t dates_losing = 0;
  for (int month = 1; month <= 12; ++month) {
    // Indexed by the day itself, so 31 days need 32 places and place 0 stays unused.
    std::array<DateCounts, 32> counts{};
    bool any_mark = false;
    for (int day = 1; day <= DaysInMonth(month); ++day) {
      const DateCounts date = CountDate(data_set, month, day);
      counts.at(static_cast<std::size_t>(day)) = date;
      ++dates;
      // Unknown counts add nothing, so the totals cover what is known; the line on unknown dates
      // below the totals says when some are missing.
      total_events += date.events.value_or(0);
      total_birthdays += date.birthdays.value_or(0);
      total_witticisms += date.witticisms.value_or(0);
      total_hidden += date.hidden;
      if (date.Unknown()) ++unknown_dates;
      if (date.ShowsNothing()) ++empty_dates;
      if (date.hidden > 0) ++dates_losing;
      // The marks row is printed only if some day of the month needs a mark.
      any_mark = any_mark || date.ShowsNothing() || date.hidden > 0;
    }
    const auto at = [&counts](int day) -> const DateCounts& { return counts.at(static_cast<std::size_t>(day)); };
    const std::string_view name = MonthName(month);
    out += Label(name, "events") + Cells(month, [&](int day) { return CountCell(at(day).events); }) + "\n";
    out += Label("", "birthdays") + Cells(month, [&](int day) { return CountCell(at(day).birthdays); }) + "\n";
    out += Label("", "witticisms") + Cells(month, [&](int day) { return CountCell(at(day).witticisms); }) + "\n";
    if (any_mark) {
      out += Label("", "marks") + Cells(month, [&](int day) {
               // Hidden records take precedence: a date that shows nothing because its records are
               // hidden gets "!", though it counts among both the empty dates and the losing ones.
               if (at(day).hidden > 0) return '!';
               return at(day).ShowsNothing() ? '-' : ' ';
             });
      while (out.back() == ' ') out.pop_back();
      out += "\n";
    }
  }
  out += "\n. none  1-9 how many  + 10 or more  ? unknown  - shows nothing  ! records hidden\n\n";
  out += "Totals over " + std::to_string(dates) + " dates: " + Counted(total_events, "event", "events") + ", " +
         Counted(total_birthdays, "birthday", "birthdays") + ", " +
         Counted(total_witticisms, "witticism", "witticisms") + ".\n";
  if (unknown_dates > 0) out += Counted(unknown_dates, "date is", "dates are") + " not known: a file could not be checked.\n";
  out += empty_dates == 0 ? std::string("Every date shows something") : Counted(empty_dates, "date shows", "dates show") + " nothing";
  out += total_hidden == 0 ? std::string("; no record is hidden by a trap.\n")
                           : "; " + Counted(dates_losing, "date loses", "dates lose") + " " +
                                 Counted(total_hidden, "record", "records") + " to traps.\n";
  return out;
}

}  // namespace yestral::check
