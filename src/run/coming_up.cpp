// The stage Comingup: with the configuration's look-ahead, the birthdays of
// the days after today, read from their months' day files by the same scan
// as today's, one read of each file for all its days.
#include <chrono>
#include <span>
#include <string>
#include <vector>

#include "bulletin/bulletin.h"
#include "daydata/daydata.h"
#include "run.h"

namespace yestral::run {
namespace {

RunState& state = run_state;

struct DayAhead {
  platform::LocalDay day;
  std::vector<std::string> birthdays;
};

// The `count` days after `today`, through the ends of months and of the
// year, 29 February only in a leap year.
std::vector<DayAhead> DaysAfter(std::chrono::sys_days today, int count) {
  std::vector<DayAhead> days;
  for (int step = 1; step <= count; ++step) {
    const std::chrono::year_month_day date{today + std::chrono::days{step}};
    days.push_back({.day = {.year = static_cast<int>(date.year()),
                            .month = static_cast<int>(static_cast<unsigned>(date.month())),
                            .day = static_cast<int>(static_cast<unsigned>(date.day()))},
                    .birthdays = {}});
  }
  return days;
}

// Scans the day file open on fpin once for the birthdays of every day of
// `days` (all of its month), each key's scan stopping at its own end word.
void ReadBirthdays(std::span<DayAhead> days) {
  std::vector<std::string> texts(days.size());
  std::vector<daydata::KeyedLineScanner> scans;
  scans.reserve(days.size());
  for (std::size_t at = 0; at < days.size(); ++at) {
    const std::string key =
        daydata::FormKey(daydata::KeyKind::kBirthday, daydata::FormKeyDigits(days[at].day.day, days[at].day.month));
    texts[at].reserve(daydata::kTextLimit);
    scans.emplace_back(key, texts[at], [&days, at](const std::string& text) { days[at].birthdays.push_back(text); });
  }
  bool all_ended = false;
  while (!all_ended) {
    const std::span<const char> bytes = state.fpin.LookKeepingLineEndCrs();
    if (bytes.empty()) break;
    all_ended = true;
    for (daydata::KeyedLineScanner& scan : scans) {
      if (scan.FoundEndWord()) continue;
      (void)scan.Feed(bytes);
      all_ended = all_ended && scan.FoundEndWord();
    }
    state.fpin.Consume(bytes.size());
  }
  for (daydata::KeyedLineScanner& scan : scans) {
    if (!scan.FoundEndWord()) scan.Finish();
  }
}

// The day's birthdays as entries: a record marked as going on with the one
// before it (daydata::ContinuationOf) joins that record's entry, as its
// indent shows it in the day's own section.
std::vector<bulletin::ComingUpEntry> EntriesOf(const DayAhead& day) {
  std::vector<bulletin::ComingUpEntry> entries;
  for (const std::string& text : day.birthdays) {
    const std::string_view shown = std::string_view(text).substr(0, text.find('\0'));
    if (!entries.empty() && daydata::ContinuationOf(shown) != daydata::Continuation::kNone) {
      entries.back().records.push_back(text);
    } else {
      entries.push_back({.day = day.day, .records = {text}});
    }
  }
  return entries;
}

}  // namespace

void Comingup() {
  if (state.ahead == 0) return;
  int year = state.year;
  if (year == 0) {
    const std::optional<int> this_year = platform::CurrentLocalYear();
    if (!this_year) return;  // without a year there are no weekdays or ages to tell
    year = *this_year;
  }
  using std::chrono::year_month_day;
  const year_month_day date{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(state.RMonth)},
                            std::chrono::day{static_cast<unsigned>(state.RDay)}};
  // 29 February of a common year, which only a preview can ask for, comes
  // between 28 February and 1 March: the days ahead begin on 1 March.
  const year_month_day today = date.ok() ? date : year_month_day{date.year() / date.month() / std::chrono::last};
  std::vector<DayAhead> days = DaysAfter(std::chrono::sys_days{today}, state.ahead);
  // The witticism file's stream is done with; the day files are read on it
  // in turn. A day file that is missing or fails to read gives what it gave.
  for (std::size_t first = 0; first < days.size();) {
    std::size_t end = first;
    while (end < days.size() && days[end].day.month == days[first].day.month) ++end;
    state.fpin.Close();
    if (state.fpin.Open(state.path + std::string(daydata::DayFileBaseName(days[first].day.month)))) {
      ReadBirthdays(std::span(days).subspan(first, end - first));
      state.fpin.Close();
    }
    first = end;
  }
  state.pieces->Heading(bulletin::Section::kComingUp);
  for (const DayAhead& day : days) {
    for (const bulletin::ComingUpEntry& entry : EntriesOf(day)) state.pieces->ComingUp(entry);
  }
}

}  // namespace yestral::run
