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
// alone or in a list) is a birthday, as yestral-export writes birthdays.

namespace yestral::import {
namespace {

struct ComponentFree {
  void operator()(icalcomponent* component) const { icalcomponent_free(component); }
};
using ComponentPtr = std::unique_ptr<icalcomponent, ComponentFree>;

struct ParserFree {
  void operator()(icalparser* parser) const { icalparser_free(parser); }
};
using ParserPtr = std::unique_ptr<icalparser, ParserFree>;

// Hands the parser the text a piece at a time, as fgets would: up to and
// including the next line feed, and never more than fits in `out`. Only the
// bytes that fit are searched, so a very long line costs no more than its
// length (the library's own string reader searches the whole rest of the
// line for every piece of it).
char* NextPiece(char* out, std::size_t size, void* data) {
  auto& rest = *static_cast<std::string_view*>(data);
  if (rest.empty() || size < 2) return nullptr;
  std::size_t take = std::min(rest.size(), size - 1);
  if (const void* line_feed = std::memchr(rest.data(), '\n', take)) {
    take = static_cast<std::size_t>(static_cast<const char*>(line_feed) - rest.data()) + 1;
  }
  std::memcpy(out, rest.data(), take);
  out[take] = '\0';
  rest.remove_prefix(take);
  return out;
}

// The components of `text`, which ends at its first NUL: libical reads C
// strings.
ComponentPtr ParseText(std::string_view text) {
  const ParserPtr parser(icalparser_new());
  if (!parser) return nullptr;
  icalparser_set_gen_data(parser.get(), &text);
  return ComponentPtr(icalparser_parse(parser.get(), NextPiece));
}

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

// Components nested deeper than this are not read: libical's own walks
// over them recurse once a level.
constexpr std::size_t kDepthLimit = 64;

// Where the components of a file begin, as its BEGIN and END lines say.
struct ComponentLines {
  std::vector<int> events;       // the VEVENTs that are no part of another, in file order
  std::vector<int> inner_events;  // the VEVENTs inside another
  int too_deep = 0;               // the first line beyond kDepthLimit levels, or 0
};

ComponentLines FindComponentLines(std::string_view bytes) {
  ComponentLines found;
  std::vector<bool> open;  // for each open component: whether it is a VEVENT
  std::size_t open_events = 0;
  for (LineReader reader(bytes); reader.Next();) {
    const std::string_view line = Trimmed(reader.line());
    if (line.size() > 6 && platform::EqualIgnoringAsciiCase(line.substr(0, 6), "BEGIN:")) {
      const bool event = platform::EqualIgnoringAsciiCase(Trimmed(line.substr(6)), "VEVENT");
      if (event) (open_events == 0 ? found.events : found.inner_events).push_back(reader.number());
      if (open.size() >= kDepthLimit) {
        found.too_deep = reader.number();
        return found;
      }
      open.push_back(event);
      if (event) ++open_events;
    } else if (line.size() > 4 && platform::EqualIgnoringAsciiCase(line.substr(0, 4), "END:") && !open.empty()) {
      if (open.back()) --open_events;
      open.pop_back();
    }
  }
  return found;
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

// The VCALENDAR around `component`, whose VTIMEZONEs its TZIDs name.
icalcomponent* CalendarOf(icalcomponent* component) {
  icalcomponent* calendar = icalcomponent_get_parent(component);
  while (calendar != nullptr && icalcomponent_isa(calendar) != ICAL_VCALENDAR_COMPONENT) {
    calendar = icalcomponent_get_parent(calendar);
  }
  return calendar;
}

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

// A VEVENT of the file, and the line of its BEGIN.
struct FoundEvent {
  icalcomponent* component = nullptr;
  int line = 0;
};

class EventWalk {
 public:
  EventWalk(const std::string& file, bool birthdays, std::vector<int> lines, const Window& window,
            SourceReading& reading)
      : file_(file), birthdays_(birthdays), lines_(std::move(lines)), window_(window), reading_(reading) {}

  // Finds the VEVENTs under `component`, in file order.
  void Walk(icalcomponent* component) {
    if (icalcomponent_isa(component) == ICAL_VEVENT_COMPONENT) {
      const std::size_t index = found_.size();
      found_.push_back({.component = component, .line = index < lines_.size() ? lines_[index] : 0});
      return;
    }
    for (icalcomponent* inner = icalcomponent_get_first_component(component, ICAL_ANY_COMPONENT); inner != nullptr;
         inner = icalcomponent_get_next_component(component, ICAL_ANY_COMPONENT)) {
      Walk(inner);
    }
  }

  // Reads every event found, each with the VEVENTs that stand in for one of
  // its occurrences (the same UID, and a RECURRENCE-ID).
  void Read() {
    std::map<std::string, std::size_t, std::less<>> by_uid;
    for (std::size_t i = 0; i < found_.size(); ++i) {
      const char* uid = icalcomponent_get_uid(found_[i].component);
      if (uid != nullptr && *uid != '\0' && !HasRecurrenceId(found_[i].component)) by_uid.emplace(uid, i);
    }
    std::vector<std::vector<std::size_t>> overrides(found_.size());
    std::vector<bool> stands_in(found_.size(), false);
    for (std::size_t i = 0; i < found_.size(); ++i) {
      if (!HasRecurrenceId(found_[i].component)) continue;
      const char* uid = icalcomponent_get_uid(found_[i].component);
      const auto master = uid == nullptr ? by_uid.end() : by_uid.find(std::string_view(uid));
      if (master == by_uid.end()) continue;  // read as an event of its own
      overrides[master->second].push_back(i);
      stands_in[i] = true;
    }
    for (std::size_t i = 0; i < found_.size(); ++i) {
      if (stands_in[i]) continue;
      ++events_;
      Event(found_[i], overrides[i]);
    }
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

  static bool HasRecurrenceId(icalcomponent* event) {
    return icalcomponent_get_first_property(event, ICAL_RECURRENCEID_PROPERTY) != nullptr;
  }

  daydata::KeyKind KindOf(icalcomponent* event) const {
    return birthdays_ || IsBirthday(event) ? daydata::KeyKind::kBirthday : daydata::KeyKind::kEvent;
  }

  // The DTSTART or RECURRENCE-ID of `event` in its zone; a null time when it
  // has none.
  static icaltimetype TimeOf(icalcomponent* event, icalproperty_kind kind, std::string& unknown_zone) {
    icalproperty* property = icalcomponent_get_first_property(event, kind);
    if (property == nullptr) return icaltime_null_time();
    const icaltimetype time =
        kind == ICAL_DTSTART_PROPERTY ? icalproperty_get_dtstart(property) : icalproperty_get_recurrenceid(property);
    return InItsZone(time, property, CalendarOf(event), unknown_zone);
  }

  void Skip(const Origin& origin, const std::string& text, const std::string& reason) {
    ++skipped_;
    reading_.skipped.push_back(
        {.origin = origin, .message = "skipped: \"" + text + "\": " + reason, .kind = "skipped: " + reason});
  }

  void Event(const FoundEvent& found, const std::vector<std::size_t>& overrides) {
    icalcomponent* event = found.component;
    const Origin origin{.file = file_, .line = found.line};
    std::vector<Shown> shown{{.text = SummaryOf(event), .kind = KindOf(event), .origin = origin}};
    const std::string text = shown.front().text;  // a copy: `shown` grows
    if (text.empty()) {
      ++skipped_;
      reading_.skipped.push_back({.origin = origin, .message = "skipped: an event without a summary"});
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
    const icaltimetype start = TimeOf(event, ICAL_DTSTART_PROPERTY, unknown_zone);
    if (icaltime_is_null_time(start)) {
      Skip(origin, text, "it has no start date");
      return;
    }
    const Expansion expansion = Expand(event, start, CalendarOf(event), window_, unknown_zone);
    if (!expansion.failure.empty()) {
      Skip(origin, text, expansion.failure);
      return;
    }
    std::vector<icaltimetype> left_out;  // EXDATEs and the occurrences stood in for
    for (icalproperty* property = icalcomponent_get_first_property(event, ICAL_EXDATE_PROPERTY); property != nullptr;
         property = icalcomponent_get_next_property(event, ICAL_EXDATE_PROPERTY)) {
      left_out.push_back(InItsZone(icalproperty_get_exdate(property), property, CalendarOf(event), unknown_zone));
    }
    std::ranges::transform(overrides, std::back_inserter(left_out), [&](std::size_t index) {
      return TimeOf(found_[index].component, ICAL_RECURRENCEID_PROPERTY, unknown_zone);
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
    for (const std::size_t index : overrides) {
      icalcomponent* instead = found_[index].component;
      if (IsCancelled(instead)) continue;
      Shown one{.text = SummaryOf(instead), .kind = KindOf(instead), .origin = {.file = file_, .line = found_[index].line}};
      if (one.text.empty()) one.text = text;
      if (icalcomponent_get_first_property(instead, ICAL_CATEGORIES_PROPERTY) == nullptr) one.kind = shown.front().kind;
      icaltimetype time = TimeOf(instead, ICAL_DTSTART_PROPERTY, unknown_zone);
      if (icaltime_is_null_time(time)) time = TimeOf(instead, ICAL_RECURRENCEID_PROPERTY, unknown_zone);
      const auto same = std::ranges::find_if(
          shown, [&one](const Shown& other) { return other.text == one.text && other.kind == one.kind; });
      const std::size_t shown_index = static_cast<std::size_t>(same - shown.begin());
      if (same == shown.end()) shown.push_back(std::move(one));
      add(time, shown_index);
    }
    if (!unknown_zone.empty()) {
      reading_.notes.push_back({.origin = origin,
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
      reading_.records.push_back(
          {.kind = one.kind, .month = month, .day = day, .text = one.text, .origin = one.origin});
    }
    if (held == 0) {
      Skip(origin, text, "not held by the day files: " + WhyNotHeld(expansion, start));
    } else if (not_held > 0) {
      ++skipped_in_part_;
      reading_.skipped.push_back(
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

  static std::string Dates(std::size_t count) { return std::to_string(count) + (count == 1 ? " date" : " dates"); }

  const std::string& file_;
  bool birthdays_;
  std::vector<int> lines_;
  Window window_;
  SourceReading& reading_;
  std::vector<FoundEvent> found_;
  std::size_t events_ = 0;
  std::size_t skipped_ = 0;
  std::size_t skipped_in_part_ = 0;
};
}  // namespace

SourceReading ReadIcalendar(std::string_view bytes, const std::string& file, bool birthdays, int first_year) {
  SourceReading reading;
  const ComponentLines lines = FindComponentLines(bytes);
  if (lines.too_deep > 0) {
    reading.unread.push_back(file + ":" + std::to_string(lines.too_deep) + ": components nested more than " +
                             std::to_string(kDepthLimit) + " deep; the file was not read");
    return reading;
  }
  for (const int line : lines.inner_events) {
    reading.skipped.push_back({.origin = {.file = file, .line = line},
                               .message = "skipped: a VEVENT inside another VEVENT",
                               .kind = {}});
  }
  icalerror_set_errors_are_fatal(0);
  const ComponentPtr root = ParseText(bytes.substr(0, bytes.find('\0')));
  icalerror_clear_errno();
  if (!root) {
    reading.unread.push_back(file + ": not an iCalendar file");
    return reading;
  }
  EventWalk walk(file, birthdays, lines.events, {.first_year = first_year, .last_year = first_year + kYearsAhead},
                 reading);
  walk.Walk(root.get());
  walk.Read();
  const std::size_t skipped = lines.inner_events.size() + walk.Skipped();
  if (skipped > 0 || walk.SkippedInPart() > 0) {
    std::string count = std::to_string(skipped) + " of " + std::to_string(walk.Events()) + " events skipped";
    if (walk.SkippedInPart() > 0) count += ", " + std::to_string(walk.SkippedInPart()) + " in part";
    AddNote(reading, file, std::move(count));
  }
  return reading;
}

std::optional<std::string> IcalendarUnavailable() { return std::nullopt; }

}  // namespace yestral::import
