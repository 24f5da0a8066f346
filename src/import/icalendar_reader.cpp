// The reader of iCalendar files (RFC 5545), through libical: each event
// followed through its occurrences as a calendar program shows them, and
// kept on the dates of the year on which it falls every year.
#include <libical/ical.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <tuple>

#include "cli/finding.h"
#include "icalendar_lines.h"
#include "import.h"

// An iCalendar file holds VEVENT components inside VCALENDAR:
//
//   BEGIN:VEVENT
//   UID:ada@example.org
//   DTSTART;VALUE=DATE:19850607    its first date; or a time, in UTC
//                                  (19850607T090000Z), in the zone that
//                                  ;TZID= names (a VTIMEZONE of the file or
//                                  the system's zone of that name), or as
//                                  written (no zone)
//   RRULE:FREQ=YEARLY              how it recurs; RDATE adds dates, EXDATE
//                                  takes them out
//   SUMMARY:Ada's birthday         the record's text
//   END:VEVENT
//
// A VEVENT with the same UID and a RECURRENCE-ID stands in for the one
// occurrence that it names: moved, retitled or cancelled. An event with
// STATUS:CANCELLED is not shown at all.
//
// The day files hold an event by its month and day, in every year. So each
// event is followed from this year through the ten after it, its times shown
// in the local time zone, and it becomes a record on each month and day on
// which it falls in every one of those years (29 February: in every leap
// year among them). Where it falls on a date in some years only (a weekday
// rule, every other year, a rule that ends within the years, a moved
// occurrence), the day files cannot hold that date: the event is noted, with
// its BEGIN:VEVENT line, and a last note counts the events left out.
//
// An event in the category BIRTHDAY (CATEGORIES:BIRTHDAY, any letter case,
// alone or in a list) is a birthday, as yestral-export writes birthdays. A
// birthday reads as a contact's does (see birthday_text.cpp): "Peter Pan's
// Birthday" first on 7 June 1980 gives "Peter Pan (1980)".
//
// A file is read twice, one component at a time, so that it costs little
// more memory than its largest event: first for its VTIMEZONEs and the
// VEVENTs with a RECURRENCE-ID, which are kept (as text), then for the
// events, each made into records and let go as soon as it ends.

namespace yestral::import {
namespace {

using icalendar::ComponentBuilder;
using icalendar::ComponentPtr;
using icalendar::kDepthLimit;
using icalendar::Outline;

// How the UIDs of yestral-export's events end.
constexpr std::string_view kExportedUidEnd = "@yestral";

bool IsBirthday(icalcomponent* event) {
  for (icalproperty* property = icalcomponent_get_first_property(event, ICAL_CATEGORIES_PROPERTY);
       property != nullptr; property = icalcomponent_get_next_property(event, ICAL_CATEGORIES_PROPERTY)) {
    const char* categories = icalproperty_get_categories(property);
    if (categories == nullptr) continue;
    // libical may keep a list in one value: "BIRTHDAY,FAMILY".
    std::string_view rest = categories;
    while (!rest.empty()) {
      const std::size_t comma = rest.find(',');
      if (platform::EqualIgnoringAsciiCase(Trimmed(rest.substr(0, comma)), "BIRTHDAY")) return true;
      rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
    }
  }
  return false;
}

// The years an event must fall in, every one of them, to become a record:
// this one and the ten after it.
constexpr int kYearsAhead = 10;

// No event is followed through more occurrences than this; an hourly rule
// over those years has about 96,000.
constexpr std::size_t kMostOccurrences = 100000;

struct Window {
  int first_year = 0;
  int last_year = 0;

  [[nodiscard]] bool Holds(int year) const { return year >= first_year && year <= last_year; }
  [[nodiscard]] std::uint32_t Bit(int year) const { return std::uint32_t{1} << (year - first_year); }
  // The years an event must fall in on a date: every one, or for
  // 29 February the leap years.
  [[nodiscard]] std::uint32_t YearsFor(int month, int day) const {
    std::uint32_t years = 0;
    for (int year = first_year; year <= last_year; ++year) {
      if (month != 2 || day != 29 || std::chrono::year(year).is_leap()) years |= Bit(year);
    }
    return years;
  }
};

bool IsEmptyList(const short* list) { return list[0] == ICAL_RECURRENCE_ARRAY_MAX; }

struct IteratorFree {
  void operator()(icalrecur_iterator* iterator) const { icalrecur_iterator_free(iterator); }
};
using IteratorPtr = std::unique_ptr<icalrecur_iterator, IteratorFree>;

// `time`, the value of `property`, in the zone its TZID names: a VTIMEZONE of
// the calendar, or else the system's zone of that name. A zone known to
// neither leaves the time floating (read as written) and is put in
// `unknown_zone`.
icaltimetype InItsZone(icaltimetype time, icalproperty* property, icalcomponent* calendar, std::string& unknown_zone) {
  if (icaltime_is_null_time(time) || time.is_date != 0 || time.zone != nullptr) return time;
  icalparameter* parameter = icalproperty_get_first_parameter(property, ICAL_TZID_PARAMETER);
  const char* tzid = parameter == nullptr ? nullptr : icalparameter_get_tzid(parameter);
  if (tzid == nullptr || *tzid == '\0') return time;
  icaltimezone* zone = calendar == nullptr ? nullptr : icalcomponent_get_timezone(calendar, tzid);
  if (zone == nullptr) zone = icaltimezone_get_builtin_timezone(tzid);
  if (zone == nullptr) zone = icaltimezone_get_builtin_timezone_from_tzid(tzid);
  if (zone == nullptr) {
    unknown_zone = tzid;
    return time;
  }
  return icaltime_set_timezone(&time, zone);
}

// The date `time` is shown on: an all-day date or a time without a zone as
// written, any other time in the local time zone.
std::optional<platform::LocalDay> ShownDay(icaltimetype time) {
  if (time.is_date != 0 || time.zone == nullptr) {
    return platform::LocalDay{.year = time.year, .month = time.month, .day = time.day};
  }
  return platform::LocalDayAt(icaltime_as_timet_with_zone(time, time.zone));
}

// Whether an EXDATE or a RECURRENCE-ID of `named` names the occurrence at
// `time`; a date names the occurrences on it.
bool Names(icaltimetype named, icaltimetype time) {
  if (named.is_date != 0 || time.is_date != 0) {
    return named.year == time.year && named.month == time.month && named.day == time.day;
  }
  return icaltime_compare(named, time) == 0;
}

// Midnight at the start of a date, a date itself where `like` is one, and
// otherwise in `zone`.
icaltimetype Midnight(int year, int month, int day, icaltimetype like, const icaltimezone* zone) {
  icaltimetype time = icaltime_null_time();
  time.year = year;
  time.month = month;
  time.day = day;
  time.is_date = like.is_date;
  if (like.is_date == 0) time.zone = zone;
  return time;
}

// The times at which an event begins, by its DTSTART, rules and RDATEs,
// from just before the window's first year to just after its last.
struct Expansion {
  std::vector<icaltimetype> times;
  bool recurs = false;   // by a rule or an RDATE
  bool ends = false;     // a rule ends (by COUNT or UNTIL) within the window
  std::size_t steps = 0;
  std::string failure;   // why the event cannot be followed
};

void FollowRule(icalrecurrencetype rule, icaltimetype start, const Window& window, Expansion& expansion) {
  if (rule.freq == ICAL_NO_RECURRENCE) {
    expansion.failure = "its RRULE cannot be read";
    return;
  }
  // libical looks for the next occurrence of a rule minute by minute where
  // one never comes (every minute of 30 February), for years on end.
  if (rule.freq == ICAL_SECONDLY_RECURRENCE || rule.freq == ICAL_MINUTELY_RECURRENCE) {
    expansion.failure = "it recurs more often than every hour";
    return;
  }
  expansion.recurs = true;
  // A yearly rule's BYMONTHDAY without BYMONTH means those days of every
  // month; libical takes them in DTSTART's month alone unless the months
  // are named.
  if (rule.freq == ICAL_YEARLY_RECURRENCE && !IsEmptyList(rule.by_month_day) && IsEmptyList(rule.by_month) &&
      IsEmptyList(rule.by_year_day) && IsEmptyList(rule.by_week_no)) {
    for (int month = 1; month <= 12; ++month) rule.by_month[month - 1] = static_cast<short>(month);
    rule.by_month[12] = ICAL_RECURRENCE_ARRAY_MAX;
  }
  // The rule ends just after the window, so that libical's search for a
  // next occurrence stops there too; a COUNT is counted here instead.
  const icaltimetype bound =
      Midnight(window.last_year + 1, 1, 3, start, icaltimezone_get_utc_timezone());
  const int count = rule.count;
  rule.count = 0;
  if (icaltime_is_null_time(rule.until) || icaltime_compare(rule.until, bound) > 0) {
    rule.until = bound;
  } else {
    expansion.ends = true;
  }
  const IteratorPtr iterator(icalrecur_iterator_new(rule, start));
  if (!iterator) {
    expansion.failure = "its RRULE cannot be read";
    return;
  }
  const icaltimetype begin = Midnight(window.first_year - 1, 12, 30, start, start.zone);
  if (count == 0 && icaltime_compare(start, begin) < 0) icalrecur_iterator_set_start(iterator.get(), begin);
  for (int taken = 0;; ++taken) {
    if (count > 0 && taken == count) {
      expansion.ends = true;
      return;
    }
    const icaltimetype time = icalrecur_iterator_next(iterator.get());
    if (icaltime_is_null_time(time)) return;
    if (++expansion.steps > kMostOccurrences) {
      expansion.failure = "it has too many occurrences to follow";
      return;
    }
    if (time.year >= window.first_year - 1) expansion.times.push_back(time);
  }
}

Expansion Expand(icalcomponent* event, icaltimetype start, icalcomponent* calendar, const Window& window,
                 std::string& unknown_zone) {
  Expansion expansion;
  expansion.times.push_back(start);
  for (icalproperty* property = icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY);
       property != nullptr && expansion.failure.empty();
       property = icalcomponent_get_next_property(event, ICAL_RRULE_PROPERTY)) {
    FollowRule(icalproperty_get_rrule(property), start, window, expansion);
  }
  for (icalproperty* property = icalcomponent_get_first_property(event, ICAL_RDATE_PROPERTY); property != nullptr;
       property = icalcomponent_get_next_property(event, ICAL_RDATE_PROPERTY)) {
    const icaldatetimeperiodtype value = icalproperty_get_rdate(property);
    const icaltimetype time = InItsZone(icaltime_is_null_time(value.time) ? value.period.start : value.time,
                                        property, calendar, unknown_zone);
    if (icaltime_is_null_time(time)) continue;
    expansion.times.push_back(time);
    expansion.recurs = true;
  }
  return expansion;
}

bool IsCancelled(icalcomponent* event) { return icalcomponent_get_status(event) == ICAL_STATUS_CANCELLED; }

// The text an event shows, without the blanks around it.
std::string SummaryOf(icalcomponent* event) {
  const char* summary = icalcomponent_get_summary(event);
  return summary == nullptr ? std::string() : std::string(Trimmed(summary));
}

// A VEVENT of the file, the line of its BEGIN, and the VCALENDAR whose
// VTIMEZONEs its TZIDs name (nothing: it is in none, or that has none).
struct FoundEvent {
  icalcomponent* component = nullptr;
  int line = 0;
  icalcomponent* calendar = nullptr;
};

// Makes records of events, one at a time.
class EventReader {
 public:
  EventReader(const std::string& file, bool birthdays, const Window& window)
      : file_(file), birthdays_(birthdays), window_(window) {}

  // Reads `found` with the VEVENTs that stand in for some of its
  // occurrences, into `into`.
  void Read(const FoundEvent& found, const std::vector<FoundEvent>& overrides, SourceReading& into) {
    ++events_;
    into_ = &into;
    Event(found, overrides);
  }

  [[nodiscard]] std::size_t Events() const { return events_; }
  [[nodiscard]] std::size_t Skipped() const { return skipped_; }
  [[nodiscard]] std::size_t SkippedInPart() const { return skipped_in_part_; }

 private:
  // What an occurrence shows, and where it was written.
  struct Shown {
    std::string text;
    daydata::KeyKind kind = daydata::KeyKind::kEvent;
    Origin origin;
  };

  // The name of a property of the event's dates that libical could not read
  // and left out (putting an X-LIC-ERROR that names it in its place).
  static std::optional<std::string> UnreadProperty(icalcomponent* event) {
    static constexpr std::array<std::string_view, 5> kDates = {"DTSTART", "RRULE", "RDATE", "EXDATE", "RECURRENCE-ID"};
    for (icalproperty* error = icalcomponent_get_first_property(event, ICAL_XLICERROR_PROPERTY); error != nullptr;
         error = icalcomponent_get_next_property(event, ICAL_XLICERROR_PROPERTY)) {
      const char* said = icalproperty_get_xlicerror(error);
      if (said == nullptr) continue;
      for (const std::string_view name : kDates) {
        if (std::string_view(said).find(" in " + std::string(name) + " property") != std::string_view::npos) {
          return std::string(name);
        }
      }
    }
    return std::nullopt;
  }

  // A birthday's text as a contact's birthday reads: "Peter Pan (1980)" for
  // "Peter Pan's Birthday" first on 7 June 1980. yestral-export's own
  // events come back as they went out: their year is a fixed one.
  [[nodiscard]] std::string BirthdayTextOf(const FoundEvent& found, icaltimetype start, const std::string& text) const {
    const char* uid = icalcomponent_get_uid(found.component);
    if (uid != nullptr && std::string_view(uid).ends_with(kExportedUidEnd)) return text;
    return BirthdayText(text, BirthYearOf(found, start));
  }

  // The year of birth that a birthday's first date tells, if it tells one:
  // not a placeholder for a year left out (X-APPLE-OMIT-YEAR, or a year up
  // to 1604, which Apple's calendars put there), and not after this year.
  [[nodiscard]] std::optional<int> BirthYearOf(const FoundEvent& found, icaltimetype start) const {
    if (start.year <= kLastPlaceholderYear || start.year > window_.first_year) return std::nullopt;
    icalproperty* property = icalcomponent_get_first_property(found.component, ICAL_DTSTART_PROPERTY);
    for (icalparameter* parameter = icalproperty_get_first_parameter(property, ICAL_X_PARAMETER); parameter != nullptr;
         parameter = icalproperty_get_next_parameter(property, ICAL_X_PARAMETER)) {
      const char* name = icalparameter_get_xname(parameter);
      if (name != nullptr && platform::EqualIgnoringAsciiCase(name, "X-APPLE-OMIT-YEAR")) return std::nullopt;
    }
    return start.year;
  }

  daydata::KeyKind KindOf(icalcomponent* event) const {
    return birthdays_ || IsBirthday(event) ? daydata::KeyKind::kBirthday : daydata::KeyKind::kEvent;
  }

  // The DTSTART or RECURRENCE-ID of `event` in its zone; a null time when it
  // has none.
  static icaltimetype TimeOf(const FoundEvent& event, icalproperty_kind kind, std::string& unknown_zone) {
    icalproperty* property = icalcomponent_get_first_property(event.component, kind);
    if (property == nullptr) return icaltime_null_time();
    const icaltimetype time =
        kind == ICAL_DTSTART_PROPERTY ? icalproperty_get_dtstart(property) : icalproperty_get_recurrenceid(property);
    return InItsZone(time, property, event.calendar, unknown_zone);
  }

  void Skip(const Origin& origin, const std::string& text, const std::string& reason) {
    ++skipped_;
    into_->skipped.push_back(
        {.origin = origin, .message = "skipped: \"" + text + "\": " + reason, .kind = "skipped: " + reason});
  }

  void Event(const FoundEvent& found, const std::vector<FoundEvent>& overrides) {
    icalcomponent* event = found.component;
    const Origin origin{.file = file_, .line = found.line};
    std::vector<Shown> shown{{.text = SummaryOf(event), .kind = KindOf(event), .origin = origin}};
    const std::string text = shown.front().text;  // a copy: `shown` grows
    if (text.empty()) {
      ++skipped_;
      into_->skipped.push_back({.origin = origin, .message = "skipped: an event without a summary"});
      return;
    }
    if (IsCancelled(event)) {
      Skip(origin, text, "it is cancelled");
      return;
    }
    if (const std::optional<std::string> unread = UnreadProperty(event)) {
      Skip(origin, text, "its " + *unread + " cannot be read");
      return;
    }
    if (icalcomponent_get_first_property(event, ICAL_EXRULE_PROPERTY) != nullptr) {
      Skip(origin, text, "it has an EXRULE, which is not read");
      return;
    }
    std::string unknown_zone;
    const icaltimetype start = TimeOf(found, ICAL_DTSTART_PROPERTY, unknown_zone);
    if (icaltime_is_null_time(start)) {
      Skip(origin, text, "it has no start date");
      return;
    }
    const Expansion expansion = Expand(event, start, found.calendar, window_, unknown_zone);
    if (!expansion.failure.empty()) {
      Skip(origin, text, expansion.failure);
      return;
    }
    std::vector<icaltimetype> left_out;  // EXDATEs and the occurrences stood in for
    for (icalproperty* property = icalcomponent_get_first_property(event, ICAL_EXDATE_PROPERTY); property != nullptr;
         property = icalcomponent_get_next_property(event, ICAL_EXDATE_PROPERTY)) {
      left_out.push_back(InItsZone(icalproperty_get_exdate(property), property, found.calendar, unknown_zone));
    }
    std::ranges::transform(overrides, std::back_inserter(left_out), [&](const FoundEvent& instead) {
      return TimeOf(instead, ICAL_RECURRENCEID_PROPERTY, unknown_zone);
    });

    // For each date and text, the years of the window it falls in.
    std::map<std::tuple<int, int, std::size_t>, std::uint32_t> years;
    std::size_t not_held = 0;
    const auto add = [&](icaltimetype time, std::size_t shown_index) {
      const std::optional<platform::LocalDay> day = ShownDay(time);
      if (!day || !window_.Holds(day->year)) return;
      // A rule of another calendar's leap months gives libical months
      // beyond the twelve.
      if (day->month < 1 || day->month > 12 || day->day < 1 || day->day > daydata::DaysInMonth(day->month)) {
        not_held = 1;
        return;
      }
      years[{day->month, day->day, shown_index}] |= window_.Bit(day->year);
    };
    for (const icaltimetype time : expansion.times) {
      if (std::ranges::none_of(left_out, [&time](icaltimetype named) { return Names(named, time); })) add(time, 0);
    }
    for (const FoundEvent& found_instead : overrides) {
      icalcomponent* instead = found_instead.component;
      if (IsCancelled(instead)) continue;
      Shown one{.text = SummaryOf(instead), .kind = KindOf(instead), .origin = {.file = file_, .line = found_instead.line}};
      if (one.text.empty()) one.text = text;
      if (icalcomponent_get_first_property(instead, ICAL_CATEGORIES_PROPERTY) == nullptr) one.kind = shown.front().kind;
      icaltimetype time = TimeOf(found_instead, ICAL_DTSTART_PROPERTY, unknown_zone);
      if (icaltime_is_null_time(time)) time = TimeOf(found_instead, ICAL_RECURRENCEID_PROPERTY, unknown_zone);
      const auto same = std::ranges::find_if(
          shown, [&one](const Shown& other) { return other.text == one.text && other.kind == one.kind; });
      const std::size_t shown_index = static_cast<std::size_t>(same - shown.begin());
      if (same == shown.end()) shown.push_back(std::move(one));
      add(time, shown_index);
    }
    if (!unknown_zone.empty()) {
      into_->notes.push_back({.origin = origin,
                                .message = "\"" + text + "\": the time zone \"" + unknown_zone +
                                           "\" is not known; its times are read as local times",
                                .kind = "a time zone that is not known; its times are read as local times"});
    }

    std::size_t held = 0;
    for (const auto& [date, in_years] : years) {
      const auto [month, day, shown_index] = date;
      if (in_years != window_.YearsFor(month, day)) {
        ++not_held;
        continue;
      }
      ++held;
      const Shown& one = shown[shown_index];
      into_->records.push_back({.kind = one.kind,
                                .month = month,
                                .day = day,
                                .text = one.kind == daydata::KeyKind::kBirthday ? BirthdayTextOf(found, start, one.text)
                                                                                : one.text,
                                .origin = one.origin});
    }
    if (held == 0) {
      Skip(origin, text, "not held by the day files: " + WhyNotHeld(expansion, start));
    } else if (not_held > 0) {
      ++skipped_in_part_;
      into_->skipped.push_back(
          {.origin = origin,
           .message = "skipped in part: \"" + text + "\": imported on " + Dates(held) +
                      "; not held by the day files on " + Dates(not_held) + " more, where it falls in some years only",
           .kind = "skipped in part: not held by the day files on the dates where it falls in some years only"});
    }
  }

  [[nodiscard]] std::string WhyNotHeld(const Expansion& expansion, icaltimetype start) const {
    if (!expansion.recurs) return "it does not recur";
    const std::optional<platform::LocalDay> first = ShownDay(start);
    if (first && first->year > window_.first_year) return "it begins after this year";
    if (expansion.ends) return "its recurrence ends";
    return "its date moves from year to year";
  }

  static std::string Dates(std::size_t count) { return cli::Counted(count, "date", "dates"); }

  const std::string& file_;
  bool birthdays_;
  Window window_;
  SourceReading* into_ = nullptr;
  std::size_t events_ = 0;
  std::size_t skipped_ = 0;
  std::size_t skipped_in_part_ = 0;
};
bool HasRecurrenceId(icalcomponent* event) {
  return icalcomponent_get_first_property(event, ICAL_RECURRENCEID_PROPERTY) != nullptr;
}

// A VEVENT that stands in for an occurrence of another of its UID, kept as
// its content lines until that other is read: there are few of them, and
// the text takes less room than the component.
struct StandIn {
  std::size_t event = 0;  // which of the file's events it is, from 1
  std::string uid;
  std::string lines;  // each ending in a NUL
  int line = 0;
  std::optional<std::size_t> calendar;
  std::size_t top = 0;  // the component in no other that holds it, from 1
  // How many records and notes come before it: where it goes when no event
  // of its UID is found and it is read as an event of its own.
  std::size_t records = 0;
  std::size_t skipped = 0;
  std::size_t notes = 0;
};

ComponentPtr Build(std::string& lines) {
  ComponentBuilder builder;
  ComponentPtr built;
  for (std::size_t at = 0; at < lines.size(); at = lines.find('\0', at) + 1) {
    if (ComponentPtr one = builder.Add(lines.data() + at)) built = std::move(one);
  }
  return built;
}

// What a first reading of a file finds, holding one event at a time:
// whether the file can be read, the time zones of each VCALENDAR, and the
// VEVENTs that stand in for occurrences of others.
struct Survey {
  int too_deep = 0;               // the line of a BEGIN nested beyond kDepthLimit, or 0
  std::vector<int> inner_events;  // the lines of the VEVENTs inside another
  std::size_t ended_tops = 0;     // the components in no other that end
  std::size_t calendars_begun = 0;  // the VCALENDARs
  // For each VCALENDAR that has VTIMEZONEs, by the count of those before
  // it, one holding them; they may come after the events that name them.
  std::map<std::size_t, ComponentPtr> calendars;
  std::vector<StandIn> stand_ins;  // in file order
};

// Whether a content line may be a RECURRENCE-ID property (libical reads
// that name in any letter case); only the component built tells for sure.
bool MayBeRecurrenceId(const char* line) {
  constexpr std::string_view kName = "RECURRENCE-ID";
  return platform::EqualIgnoringAsciiCase({line, ::strnlen(line, kName.size())}, kName);
}

Survey SurveyOf(std::string_view text) {
  Survey survey;
  Outline outline(text);
  struct OpenZone {
    ComponentBuilder builder;
    std::size_t depth = 0;
    std::size_t calendar = 0;
  };
  std::vector<OpenZone> zones;
  StandIn event;  // the event open, which may stand in for another
  bool may_stand_in = false;
  while (outline.Next()) {
    const bool begins = outline.step() == Outline::Step::kBegin;
    if (begins && outline.kind() == ICAL_VCALENDAR_COMPONENT) ++survey.calendars_begun;
    if (begins && outline.kind() == ICAL_VEVENT_COMPONENT) {
      if (!outline.AtEvent()) {
        survey.inner_events.push_back(outline.number());
      } else {
        event.event = outline.events();
        event.lines.clear();
        event.line = outline.number();
        event.calendar = outline.calendar();
        event.top = outline.tops();
        may_stand_in = false;
      }
    }
    // libical looks a TZID up among the VTIMEZONEs of the VCALENDAR alone.
    if (begins && outline.kind() == ICAL_VTIMEZONE_COMPONENT && outline.parent_kind() == ICAL_VCALENDAR_COMPONENT) {
      OpenZone& zone = zones.emplace_back();
      zone.depth = outline.depth();
      zone.calendar = *outline.calendar();
    }
    char* line = outline.line();
    if (outline.InEvent()) {
      event.lines.append(line).push_back('\0');
      may_stand_in = may_stand_in || MayBeRecurrenceId(line);
    }
    for (OpenZone& zone : zones) {
      if (ComponentPtr built = zone.builder.Add(line)) {
        ComponentPtr& calendar = survey.calendars[zone.calendar];
        if (!calendar) calendar.reset(icalcomponent_new(ICAL_VCALENDAR_COMPONENT));
        if (calendar) icalcomponent_add_component(calendar.get(), built.release());
      }
    }
    if (outline.step() != Outline::Step::kEnd) continue;
    if (!zones.empty() && zones.back().depth == outline.depth()) zones.pop_back();
    if (outline.AtEvent() && may_stand_in) {
      const ComponentPtr built = Build(event.lines);
      if (built && HasRecurrenceId(built.get())) {
        const char* uid = icalcomponent_get_uid(built.get());
        event.uid = uid == nullptr ? "" : uid;
        survey.stand_ins.push_back(std::move(event));
        event = {};
      }
    }
  }
  survey.too_deep = outline.TooDeep();
  survey.ended_tops = outline.ended_tops();
  // libical keeps nothing of a component that does not end.
  std::erase_if(survey.stand_ins, [&survey](const StandIn& stand_in) { return stand_in.top > survey.ended_tops; });
  return survey;
}

// `into` with each piece put in at its place; the pieces in order of place.
template <typename T>
void PutIn(std::vector<T>& into, std::vector<std::pair<std::size_t, std::vector<T>>> pieces) {
  std::vector<T> whole;
  std::size_t taken = 0;
  for (auto& [at, piece] : pieces) {
    std::move(into.begin() + static_cast<std::ptrdiff_t>(taken), into.begin() + static_cast<std::ptrdiff_t>(at),
              std::back_inserter(whole));
    std::ranges::move(piece, std::back_inserter(whole));
    taken = at;
  }
  std::move(into.begin() + static_cast<std::ptrdiff_t>(taken), into.end(), std::back_inserter(whole));
  into = std::move(whole);
}

// Reads the events of a file in file order, each as it ends, so that only
// one is held at a time, with the VEVENTs that the survey found standing in
// for its occurrences.
class FileReader {
 public:
  FileReader(Survey& survey, const std::string& file, bool birthdays, int first_year)
      : survey_(survey), reader_(file, birthdays, {.first_year = first_year, .last_year = first_year + kYearsAhead}) {
    for (std::size_t i = 0; i < survey_.stand_ins.size(); ++i) {
      // One without a UID stands in for no event.
      if (!survey_.stand_ins[i].uid.empty()) by_uid_[survey_.stand_ins[i].uid].stand_ins.push_back(i);
    }
  }

  void Read(std::string_view text, SourceReading& reading) {
    Outline outline(text);
    std::size_t next_stand_in = 0;
    std::unique_ptr<ComponentBuilder> builder;  // of the event open
    FoundEvent found;
    while (outline.Next()) {
      if (outline.step() == Outline::Step::kBegin && outline.AtEvent()) {
        if (outline.tops() > survey_.ended_tops) break;  // libical keeps nothing of a component that does not end
        if (next_stand_in < survey_.stand_ins.size() && survey_.stand_ins[next_stand_in].event == outline.events()) {
          StandIn& stand_in = survey_.stand_ins[next_stand_in++];
          stand_in.records = reading.records.size();
          stand_in.skipped = reading.skipped.size();
          stand_in.notes = reading.notes.size();
          continue;
        }
        builder = std::make_unique<ComponentBuilder>();
        found = {.line = outline.number(), .calendar = CalendarOf(outline.calendar())};
      }
      if (!builder) continue;
      ComponentPtr event = builder->Add(outline.line());
      if (outline.step() != Outline::Step::kEnd || !outline.AtEvent()) continue;
      builder.reset();
      if (!event) continue;
      found.component = event.get();
      ReadEvent(found, reading);
    }
    ReadAlone(reading);
  }

  [[nodiscard]] const EventReader& reader() const { return reader_; }

 private:
  struct OfUid {
    // cppcheck-suppress unusedStructMember
    std::vector<std::size_t> stand_ins;
    bool taken = false;  // by the first event of the UID that stands in for none
  };

  icalcomponent* CalendarOf(std::optional<std::size_t> calendar) const {
    if (!calendar) return nullptr;
    const auto found = survey_.calendars.find(*calendar);
    return found == survey_.calendars.end() ? nullptr : found->second.get();
  }

  void ReadEvent(const FoundEvent& event, SourceReading& reading) {
    std::vector<ComponentPtr> built;
    std::vector<FoundEvent> overrides;
    const char* uid = icalcomponent_get_uid(event.component);
    const auto of_uid = uid == nullptr ? by_uid_.end() : by_uid_.find(std::string_view(uid));
    if (of_uid != by_uid_.end() && !of_uid->second.taken) {
      of_uid->second.taken = true;
      for (const std::size_t index : of_uid->second.stand_ins) {
        StandIn& stand_in = survey_.stand_ins[index];
        built.push_back(Build(stand_in.lines));
        if (!built.back()) continue;
        overrides.push_back(
            {.component = built.back().get(), .line = stand_in.line, .calendar = CalendarOf(stand_in.calendar)});
      }
    }
    reader_.Read(event, overrides, reading);
  }

  // Reads each VEVENT that stands in for an occurrence of no event found as
  // an event of its own, where it stands in the file.
  void ReadAlone(SourceReading& reading) {
    std::vector<std::pair<std::size_t, std::vector<SourceRecord>>> records;
    std::vector<std::pair<std::size_t, std::vector<Note>>> skipped;
    std::vector<std::pair<std::size_t, std::vector<Note>>> notes;
    for (StandIn& stand_in : survey_.stand_ins) {
      const auto of_uid = by_uid_.find(stand_in.uid);
      if (of_uid != by_uid_.end() && of_uid->second.taken) continue;
      const ComponentPtr built = Build(stand_in.lines);
      if (!built) continue;
      SourceReading own;
      reader_.Read({.component = built.get(), .line = stand_in.line, .calendar = CalendarOf(stand_in.calendar)}, {},
                   own);
      records.emplace_back(stand_in.records, std::move(own.records));
      skipped.emplace_back(stand_in.skipped, std::move(own.skipped));
      notes.emplace_back(stand_in.notes, std::move(own.notes));
    }
    if (records.empty()) return;
    PutIn(reading.records, std::move(records));
    PutIn(reading.skipped, std::move(skipped));
    PutIn(reading.notes, std::move(notes));
  }

  Survey& survey_;
  EventReader reader_;
  std::map<std::string, OfUid, std::less<>> by_uid_;
};
}  // namespace

SourceReading ReadIcalendar(std::string_view bytes, const std::string& file, bool birthdays, int first_year) {
  SourceReading reading;
  icalerror_set_errors_are_fatal(0);
  Survey survey = SurveyOf(bytes);
  icalerror_clear_errno();
  if (survey.too_deep > 0) {
    reading.unread.push_back(file + ":" + std::to_string(survey.too_deep) + ": components nested more than " +
                             std::to_string(kDepthLimit) + " deep; the file was not read");
    return reading;
  }
  for (const int line : survey.inner_events) {
    reading.skipped.push_back({.origin = {.file = file, .line = line},
                               .message = "skipped: a VEVENT inside another VEVENT",
                               .kind = {}});
  }
  if (survey.ended_tops == 0) {
    reading.unread.push_back(file + ": not an iCalendar file");
    return reading;
  }
  FileReader events(survey, file, birthdays, first_year);
  events.Read(bytes, reading);
  icalerror_clear_errno();
  const EventReader& reader = events.reader();
  // An event inside another is an event of the file too, though only noted.
  const std::size_t skipped = survey.inner_events.size() + reader.Skipped();
  const std::size_t events_in_file = survey.inner_events.size() + reader.Events();
  // A file with no event in it gives nothing: refused, so that no one takes
  // the silence for "everything went in".
  if (events_in_file == 0) {
    reading.unread.push_back(file + (survey.calendars_begun == 0
                                         ? ": not an iCalendar file (no BEGIN:VCALENDAR)"
                                         : ": no events to import: the calendar holds no VEVENT"));
    return reading;
  }
  if (skipped > 0 || reader.SkippedInPart() > 0) {
    std::string count = std::to_string(skipped) + " of " + std::to_string(events_in_file) + " events skipped";
    if (reader.SkippedInPart() > 0) count += ", " + std::to_string(reader.SkippedInPart()) + " in part";
    AddNote(reading, file, std::move(count));
  }
  return reading;
}

std::optional<std::string> IcalendarUnavailable() { return std::nullopt; }

}  // namespace yestral::import
