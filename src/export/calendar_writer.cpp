// The iCalendar file (RFC 5545): one all-day event that comes back every
// year for each entry, with a UID that only its date, section and text
// decide. libical escapes the texts and writes the rules; the lines are
// folded here, since libical counts the CR of a line end in its folds.
#include <iconv.h>
#include <libical/ical.h>
#include <fmt/format.h>
#include <fmt/ranges.h>
#include <nettle/sha2.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <iterator>
#include <map>
#include <span>
#include <tuple>

#include "export.h"

// Each entry is written as
//
//   BEGIN:VEVENT
//   UID:<32 hex digits>@yestral          from date, section and summary
//   DTSTAMP:20000101T000000Z             fixed: the same data give the same file
//   DTSTART;VALUE=DATE:20000607          its month and day in kFirstYear
//   RRULE:FREQ=YEARLY                    29 February: ;BYMONTH=2;BYMONTHDAY=29,
//                                        which leaves out the common years
//   SUMMARY:Ada Lovelace\, born 1815     the text, escaped by libical
//   CATEGORIES:BIRTHDAY                  birthdays; witticisms: WITTICISM
//   TRANSP:TRANSPARENT                   it takes up no time
//   END:VEVENT

namespace yestral::exporting {
namespace {

constexpr std::string_view kUtf8Replacement = "\xEF\xBF\xBD";

// An iconv conversion, closed when it goes.
class Conversion {
 public:
  Conversion(const char* to, const char* from) : handle_(iconv_open(to, from)) {}
  ~Conversion() {
    if (IsOpen()) iconv_close(handle_);
  }
  Conversion(const Conversion&) = delete;
  Conversion& operator=(const Conversion&) = delete;
  // iconv_open's failure value is (iconv_t)-1.
  [[nodiscard]] bool IsOpen() const { return handle_ != reinterpret_cast<iconv_t>(-1); }  // NOLINT
  [[nodiscard]] iconv_t handle() const { return handle_; }

 private:
  iconv_t handle_;
};

// `text` in UTF-8; a byte that cannot be read in `encoding` becomes U+FFFD.
std::string ToUtf8(std::string_view text, daydata::Encoding encoding) {
  const Conversion conversion("UTF-8", std::string(daydata::CharsetName(encoding)).c_str());
  if (!conversion.IsOpen()) return std::string(text);
  iconv_t converter = conversion.handle();
  std::string out;
  std::array<char, 4096> buffer{};
  std::string input(text);
  char* in = input.data();
  std::size_t in_left = input.size();
  while (true) {
    char* put = buffer.data();
    std::size_t room = buffer.size();
    const std::size_t converted = iconv(converter, in_left > 0 ? &in : nullptr, &in_left, &put, &room);
    out.append(buffer.data(), buffer.size() - room);
    if (converted != static_cast<std::size_t>(-1)) {
      if (in_left == 0) break;
      continue;
    }
    if (errno == E2BIG) continue;
    // An invalid or incomplete sequence: one byte of it goes, and the rest
    // is read afresh.
    out += kUtf8Replacement;
    ++in;
    --in_left;
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    if (in_left == 0) break;
  }
  return out;
}

std::string Hex(std::span<const std::uint8_t> bytes) { return fmt::format("{:02x}", fmt::join(bytes, "")); }

std::string_view SectionName(daydata::KeyKind kind) {
  switch (kind) {
    case daydata::KeyKind::kEvent:
      return "event";
    case daydata::KeyKind::kBirthday:
      return "birthday";
    case daydata::KeyKind::kWitticism:
      return "witticism";
  }
  return "event";
}

// A value as libical writes it: TEXT escaped, a rule in its own syntax; no
// folding, which FoldedLine does.
std::string Written(char* written) {
  if (written == nullptr) return {};
  std::string out(written);
  icalmemory_free_buffer(written);
  return out;
}

std::string EscapedText(const std::string& text) {
  icalvalue* value = icalvalue_new_text(text.c_str());
  if (value == nullptr) return {};
  std::string out = Written(icalvalue_as_ical_string_r(value));
  icalvalue_free(value);
  return out;
}

icalrecurrencetype YearlyRule(int month, int day) {
  icalrecurrencetype rule;
  icalrecurrencetype_clear(&rule);
  rule.freq = ICAL_YEARLY_RECURRENCE;
  if (month == 2 && day == 29) {
    // Said outright, so that no calendar moves it to 28 February or 1 March
    // in a common year.
    rule.by_month[0] = 2;
    rule.by_month[1] = ICAL_RECURRENCE_ARRAY_MAX;
    rule.by_month_day[0] = 29;
    rule.by_month_day[1] = ICAL_RECURRENCE_ARRAY_MAX;
  }
  return rule;
}

}  // namespace

std::string SummaryOf(std::string_view text, daydata::Encoding encoding) {
  std::string summary = ToUtf8(text, encoding);
  // iCalendar text has no place for control characters; yestral-import
  // writes them as spaces too.
  std::ranges::replace_if(
      summary, [](char byte) { return (static_cast<unsigned char>(byte) < 0x20 && byte != '\t') || byte == '\x7f'; },
      ' ');
  std::string spaced;
  for (std::size_t at = 0; at < summary.size();) {
    if (summary.compare(at, 2, "\xC2\xA0") == 0) {
      spaced += ' ';
      at += 2;
    } else {
      spaced += summary[at++];
    }
  }
  const std::size_t first = spaced.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return spaced.substr(first, spaced.find_last_not_of(" \t") - first + 1);
}

std::string UidOf(const CalendarEvent& event, std::size_t occurrence) {
  std::string identity =
      fmt::format("{:02}-{:02}\n{}\n{}", event.month % 100, event.day % 100, SectionName(event.kind), event.summary);
  if (occurrence > 0) fmt::format_to(std::back_inserter(identity), "\n{}", occurrence);
  sha256_ctx context{};
  sha256_init(&context);
  sha256_update(&context, identity.size(), reinterpret_cast<const std::uint8_t*>(identity.data()));
  std::array<std::uint8_t, SHA256_DIGEST_SIZE> digest{};
  sha256_digest(&context, digest.size(), digest.data());
  return Hex(std::span(digest).first(16)) + "@yestral";
}

std::string FoldedLine(std::string_view content) {
  constexpr std::size_t kMostOctets = 75;
  const auto continues_character = [](char byte) { return (static_cast<unsigned char>(byte) & 0xC0U) == 0x80U; };
  std::string out;
  out.reserve(content.size() + content.size() / 64 * 3 + 2);
  std::size_t room = kMostOctets;
  while (content.size() > room) {
    // Back to the first byte of a character, never to nothing.
    std::size_t cut = room;
    while (cut > 1 && continues_character(content[cut])) --cut;
    out.append(content.substr(0, cut)).append("\r\n ");
    content.remove_prefix(cut);
    room = kMostOctets - 1;  // the space that begins a folded line counts
  }
  return out.append(content).append("\r\n");
}

std::string WriteCalendar(const std::vector<CalendarEvent>& events) {
  std::string out = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//yestral//yestral-export//EN\r\nCALSCALE:GREGORIAN\r\n";
  out.reserve(out.size() + events.size() * 320);
  // The rules of the dates are few: each written once.
  std::map<std::pair<int, int>, std::string> rules;
  std::map<std::tuple<int, int, daydata::KeyKind, std::string_view>, std::size_t> seen;
  for (const CalendarEvent& event : events) {
    const std::size_t occurrence = seen[{event.month, event.day, event.kind, event.summary}]++;
    std::string& rule = rules[{event.month, event.day}];
    if (rule.empty()) {
      icalrecurrencetype yearly = YearlyRule(event.month, event.day);
      rule = Written(icalrecurrencetype_as_string_r(&yearly));
    }
    out.append("BEGIN:VEVENT\r\n");
    out.append(FoldedLine("UID:" + UidOf(event, occurrence)));
    // Fixed: the same data give the same file.
    out.append("DTSTAMP:20000101T000000Z\r\n");
    fmt::format_to(std::back_inserter(out), "DTSTART;VALUE=DATE:{:04}{:02}{:02}\r\n", kFirstYear, event.month % 100,
                   event.day % 100);
    out.append(FoldedLine("RRULE:" + rule));
    out.append(FoldedLine("SUMMARY:" + EscapedText(event.summary)));
    if (event.kind == daydata::KeyKind::kBirthday) {
      out.append("CATEGORIES:BIRTHDAY\r\n");
    } else if (event.kind == daydata::KeyKind::kWitticism) {
      out.append("CATEGORIES:WITTICISM\r\n");
    }
    out.append("TRANSP:TRANSPARENT\r\nEND:VEVENT\r\n");
  }
  return out.append("END:VCALENDAR\r\n");
}

}  // namespace yestral::exporting
