// The reader of iCalendar files (RFC 5545), through libical: the events that
// come back on the same date every year.
#include <libical/ical.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "import.h"

// An iCalendar file holds VEVENT components inside VCALENDAR:
//
//   BEGIN:VEVENT
//   DTSTART;VALUE=DATE:19850607    the date: month and day as written
//   RRULE:FREQ=YEARLY              every year, INTERVAL=1 (the default)
//   SUMMARY:Ada's birthday         the record's text
//   END:VEVENT
//
// An event becomes a record when its rule is yearly with an interval of 1,
// with no COUNT or UNTIL that ends it, and with nothing that moves the date:
// no BYDAY, BYSETPOS, BYWEEKNO or BYYEARDAY, and at most one BYMONTH and one
// BYMONTHDAY, which then give the date. Every other event is skipped with a
// note naming its BEGIN:VEVENT line, and a last note counts them.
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

bool IsEmptyList(const short* list) { return list[0] == ICAL_RECURRENCE_ARRAY_MAX; }
bool HasOneValue(const short* list) {
  return list[0] != ICAL_RECURRENCE_ARRAY_MAX && list[1] == ICAL_RECURRENCE_ARRAY_MAX;
}

// The month and day on which `event` comes back every year, or why not.
std::optional<platform::LocalDate> YearlyDate(icalcomponent* event, std::string& reason) {
  icalproperty* rule_property = icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY);
  if (rule_property == nullptr) {
    reason = "it does not recur";
    return std::nullopt;
  }
  const icalrecurrencetype rule = icalproperty_get_rrule(rule_property);
  if (rule.freq != ICAL_YEARLY_RECURRENCE || rule.interval > 1) {
    reason = "it does not recur every year";
    return std::nullopt;
  }
  if (rule.count > 0 || !icaltime_is_null_time(rule.until)) {
    reason = "its recurrence ends";
    return std::nullopt;
  }
  if (!IsEmptyList(rule.by_day) || !IsEmptyList(rule.by_set_pos) || !IsEmptyList(rule.by_week_no) ||
      !IsEmptyList(rule.by_year_day) || (!IsEmptyList(rule.by_month) && !HasOneValue(rule.by_month)) ||
      (!IsEmptyList(rule.by_month_day) && !HasOneValue(rule.by_month_day))) {
    reason = "its date moves from year to year";
    return std::nullopt;
  }
  const icaltimetype start = icalcomponent_get_dtstart(event);
  int month = start.month;
  int day = start.day;
  if (!IsEmptyList(rule.by_month)) month = icalrecurrencetype_month_month(rule.by_month[0]);
  if (!IsEmptyList(rule.by_month_day)) day = rule.by_month_day[0];
  if (icaltime_is_null_time(start) && (IsEmptyList(rule.by_month) || IsEmptyList(rule.by_month_day))) {
    reason = "it has no start date";
    return std::nullopt;
  }
  if (month < 1 || month > 12 || day < 1 || day > daydata::DaysInMonth(month)) {
    reason = "its date is on no day of the year";
    return std::nullopt;
  }
  return platform::LocalDate{.month = month, .day = day};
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

class EventWalk {
 public:
  EventWalk(const std::string& file, bool birthdays, std::vector<int> lines, SourceReading& reading)
      : file_(file), birthdays_(birthdays), lines_(std::move(lines)), reading_(reading) {}

  void Walk(icalcomponent* component) {
    if (icalcomponent_isa(component) == ICAL_VEVENT_COMPONENT) {
      Event(component);
      return;
    }
    for (icalcomponent* inner = icalcomponent_get_first_component(component, ICAL_ANY_COMPONENT); inner != nullptr;
         inner = icalcomponent_get_next_component(component, ICAL_ANY_COMPONENT)) {
      Walk(inner);
    }
  }

  [[nodiscard]] std::size_t Events() const { return events_; }

 private:
  void Event(icalcomponent* event) {
    const Origin origin{.file = file_, .line = events_ < lines_.size() ? lines_[events_] : 0};
    ++events_;
    const char* summary = icalcomponent_get_summary(event);
    std::string text = summary == nullptr ? std::string() : std::string(Trimmed(summary));
    std::string reason;
    const std::optional<platform::LocalDate> date = YearlyDate(event, reason);
    if (!date) {
      reading_.skipped.push_back(
          {.origin = origin, .message = "skipped: \"" + text + "\": " + reason, .kind = "skipped: " + reason});
      return;
    }
    if (text.empty()) {
      reading_.skipped.push_back({.origin = origin, .message = "skipped: an event without a summary"});
      return;
    }
    const bool birthday = birthdays_ || IsBirthday(event);
    reading_.records.push_back({.kind = birthday ? daydata::KeyKind::kBirthday : daydata::KeyKind::kEvent,
                                .month = date->month,
                                .day = date->day,
                                .text = std::move(text),
                                .origin = origin});
  }

  const std::string& file_;
  bool birthdays_;
  std::vector<int> lines_;
  std::size_t events_ = 0;
  SourceReading& reading_;
};

}  // namespace

SourceReading ReadIcalendar(std::string_view bytes, const std::string& file, bool birthdays) {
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
  EventWalk walk(file, birthdays, lines.events, reading);
  walk.Walk(root.get());
  if (!reading.skipped.empty()) {
    AddNote(reading, file, std::to_string(reading.skipped.size()) + " of " + std::to_string(walk.Events()) +
                               " events skipped");
  }
  return reading;
}

std::optional<std::string> IcalendarUnavailable() { return std::nullopt; }

}  // namespace yestral::import
