// The reader of calendar files, the format of calendar(1): entries, their
// dates, continuation lines and shared files.
#include <algorithm>
#include <array>
#include <iterator>
#include <set>

#include "import.h"

// A calendar file holds one entry per line: a date, a tab, then the text.
//
//   06/15<TAB>text         month/day, also 6/15 and jun/15; 15/06 too,
//                          since no month is 15
//   Jun 15<TAB>text        also "June 15", "Jun. 15", "15 Jun", "15 June"
//   June<TAB>text          the 1st of June
//   * 15<TAB>text          the 15th of every month, also "15 *"
//   <TAB>more text         continues the entry before it, joined by a space
//
// Names of months are English, in any letter case, whole or in three letters.
// These dates move from year to year, so no record can hold them; each such
// entry is skipped with one note:
//
//   05/SunSecond  May Sun+2  04/SunLast  Thursday    a weekday
//   Easter-2  Paskha  Ostern+1                       Easter, or a name given
//                                                    by Easter= or Paskha=
//   01/01*                                           marked with "*"
//
// Also read, and giving no entries:
//
//   #include <name>  #include "name"   the named file, looked for in the
//       including file's directory, ~/.calendar, /etc/calendar and
//       /usr/share/calendar; a file already read is not read again
//   #ifndef #ifdef #define #undef #endif   guards, passed over
//   /* ... */                              comments, also over several lines
//                                          and within an entry's text
//   LANG=  Easter=  Paskha=  CALENDAR=  BODUN=   settings, passed over
//   blank lines
//
// A line without a tab shows nothing in calendar(1) either; it is skipped
// with a note, as are dates that name no day (02/30) or cannot be read.

namespace yestral::import {
namespace {

constexpr std::array<std::string_view, 12> kMonthNames = {"january",   "february", "march",    "april",
                                                          "may",       "june",     "july",     "august",
                                                          "september", "october",  "november", "december"};
constexpr std::array<std::string_view, 7> kWeekdayNames = {"sunday",   "monday", "tuesday", "wednesday",
                                                           "thursday", "friday", "saturday"};
constexpr std::array<std::string_view, 6> kWeekdayOrdinals = {"first", "second", "third", "fourth", "fifth", "last"};

std::string Lower(std::string_view text) {
  std::string out(text);
  std::ranges::transform(out, out.begin(), platform::AsciiLower);
  return out;
}

bool IsDigits(std::string_view text) {
  return !text.empty() && std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

// The month a name or its three-letter abbreviation gives, 1 to 12, or 0.
int MonthOfName(std::string_view word) {
  const std::string lower = Lower(word);
  for (std::size_t i = 0; i < kMonthNames.size(); ++i) {
    if (lower == kMonthNames.at(i) || lower == kMonthNames.at(i).substr(0, 3)) return static_cast<int>(i) + 1;
  }
  return 0;
}

// An offset such as "+2" or "-1", or nothing at all.
bool IsOffsetOrEmpty(std::string_view rest) {
  if (rest.empty()) return true;
  return (rest.front() == '+' || rest.front() == '-') && IsDigits(rest.substr(1));
}

// "Sun", "Sunday", "Sun+2", "SunLast", "Thursday-1" ...
bool IsWeekday(std::string_view word) {
  const std::string lower = Lower(word);
  for (std::string_view name : kWeekdayNames) {
    for (std::string_view form : {name, name.substr(0, 3)}) {
      if (!lower.starts_with(form)) continue;
      const std::string_view rest = std::string_view(lower).substr(form.size());
      if (IsOffsetOrEmpty(rest) || std::ranges::find(kWeekdayOrdinals, rest) != kWeekdayOrdinals.end()) return true;
    }
  }
  return false;
}

bool IsEasterWord(std::string_view word, const std::vector<std::string>& easter_names) {
  const std::string lower = Lower(word);
  auto matches = [&lower](std::string_view name) {
    const std::string lower_name = Lower(name);
    return !lower_name.empty() && lower.starts_with(lower_name) &&
           IsOffsetOrEmpty(std::string_view(lower).substr(lower_name.size()));
  };
  return matches("easter") || matches("paskha") || std::ranges::any_of(easter_names, matches);
}

int NumberOf(std::string_view digits) {
  int value = 0;
  for (char c : digits) {
    value = value * 10 + (c - '0');
    if (value > 99) return 99;  // more than any day; spares an overflow
  }
  return value;
}

// The date field split at spaces, tabs and "/", a dot after a word dropped.
std::vector<std::string_view> DateWords(std::string_view field) {
  std::vector<std::string_view> words;
  std::size_t at = 0;
  while (at < field.size()) {
    const std::size_t end = field.find_first_of(" \t/", at);
    std::string_view word = field.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
    if (word.size() > 1 && word.back() == '.') word.remove_suffix(1);
    if (!word.empty()) words.push_back(word);
    if (end == std::string_view::npos) break;
    at = end + 1;
  }
  return words;
}

CalendarDate Fixed(int month, int day) {
  if (month < 1 || month > 12 || day < 1 || day > daydata::DaysInMonth(month)) {
    return {.kind = CalendarDate::Kind::kNoSuchDate, .month = month, .day = day};
  }
  return {.kind = CalendarDate::Kind::kFixed, .month = month, .day = day};
}

}  // namespace

CalendarDate ParseCalendarDate(std::string_view field, const std::vector<std::string>& easter_names) {
  const std::vector<std::string_view> words = DateWords(Trimmed(field));
  const auto is_star = [](std::string_view word) { return word == "*"; };
  if (words.size() == 2 && (is_star(words[0]) || is_star(words[1]))) {
    const std::string_view day = is_star(words[0]) ? words[1] : words[0];
    if (!IsDigits(day)) return {};
    const int number = NumberOf(day);
    if (number < 1 || number > 31) return {.kind = CalendarDate::Kind::kNoSuchDate, .month = 0, .day = number};
    return {.kind = CalendarDate::Kind::kEveryMonth, .month = 0, .day = number};
  }
  for (std::string_view word : words) {
    if (IsWeekday(word) || IsEasterWord(word, easter_names) || word.ends_with('*')) {
      return {.kind = CalendarDate::Kind::kMoving};
    }
  }
  if (words.size() == 1 && MonthOfName(words[0]) != 0) return Fixed(MonthOfName(words[0]), 1);
  if (words.size() != 2) return {};
  if (IsDigits(words[0]) && IsDigits(words[1])) {
    const int first = NumberOf(words[0]);
    const int second = NumberOf(words[1]);
    // Month first, as calendar(1) reads them, unless only day first makes a date.
    return first > 12 && second >= 1 && second <= 12 ? Fixed(second, first) : Fixed(first, second);
  }
  if (MonthOfName(words[0]) != 0 && IsDigits(words[1])) return Fixed(MonthOfName(words[0]), NumberOf(words[1]));
  if (IsDigits(words[0]) && MonthOfName(words[1]) != 0) return Fixed(MonthOfName(words[1]), NumberOf(words[0]));
  return {};
}

std::vector<std::string> DefaultCalendarIncludeDirectories() {
  std::vector<std::string> directories;
  if (std::optional<std::string> home = platform::HomeDirectory()) directories.push_back(*home + "/.calendar");
  directories.emplace_back("/etc/calendar");
  directories.emplace_back("/usr/share/calendar");
  return directories;
}

namespace {

// The entry being read: its date, where it began, and its text so far.
struct Entry {
  CalendarDate date;
  Origin origin;
  std::string text;
};

class CalendarReader {
 public:
  CalendarReader(const CalendarOptions& options, SourceReading& reading) : options_(options), reading_(reading) {}

  // Reads `name` unless it was read before; false when it cannot be read.
  bool ReadFile(const std::string& name) {
    if (read_.contains(name)) return true;
    return ReadOpened(name, platform::ReadFileBytes(name, kSourceSizeLimit));
  }

 private:
  bool ReadOpened(const std::string& name, const platform::FileBytes& file) {
    read_.insert(name);
    if (file.outcome != platform::ReadOutcome::kRead) {
      reading_.unread.push_back(file.outcome == platform::ReadOutcome::kTooLarge ? name + ": too large to read"
                                                                                 : "cannot read " + name);
      return false;
    }
    return ReadLines(name, file.bytes);
  }

  bool ReadLines(const std::string& name, std::string_view bytes) {
    std::optional<Entry> entry;
    std::vector<std::string> easter_names;  // a file's settings hold for that file only
    bool in_comment = false;
    bool fine = true;
    for (LineReader lines(bytes); lines.Next();) {
      const std::string line = WithoutComments(lines.line(), in_comment);
      if (Trimmed(line).empty()) continue;
      const Origin origin{.file = name, .line = lines.number()};
      if (line.front() == '\t') {
        // Continues the entry before it; one that was skipped stays skipped.
        if (entry) {
          if (!entry->text.empty()) entry->text += ' ';
          entry->text += Trimmed(line);
        }
        continue;
      }
      Finish(entry);
      if (line.front() == '#') {
        fine = Directive(line, name, origin) && fine;
        continue;
      }
      if (const std::optional<std::string> easter = Setting(line)) {
        if (!easter->empty()) easter_names.push_back(*easter);
        continue;
      }
      const std::size_t tab = line.find('\t');
      if (tab == std::string::npos) {
        Skip(origin, "no tab between the date and the text");
        continue;
      }
      entry = Entry{.date = ParseCalendarDate(std::string_view(line).substr(0, tab), easter_names),
                    .origin = origin,
                    .text = std::string(Trimmed(std::string_view(line).substr(tab + 1)))};
    }
    Finish(entry);
    return fine;
  }

  // `line` without its /* */ comments, as calendar(1) reads it;
  // `in_comment` carries an open comment to the next line.
  static std::string WithoutComments(std::string_view line, bool& in_comment) {
    std::string out;
    while (!line.empty()) {
      if (in_comment) {
        const std::size_t close = line.find("*/");
        if (close == std::string_view::npos) return out;
        line.remove_prefix(close + 2);
        in_comment = false;
        continue;
      }
      const std::size_t open = line.find("/*");
      out += line.substr(0, open);
      if (open == std::string_view::npos) break;
      line.remove_prefix(open + 2);
      in_comment = true;
    }
    return out;
  }

  // For a settings line: the Easter name it gives ("" for other settings).
  static std::optional<std::string> Setting(std::string_view line) {
    for (std::string_view setting : {"LANG=", "CALENDAR=", "BODUN="}) {
      if (line.starts_with(setting)) return std::string();
    }
    for (std::string_view setting : {"Easter=", "Paskha="}) {
      if (line.starts_with(setting)) return std::string(Trimmed(line.substr(setting.size())));
    }
    return std::nullopt;
  }

  bool Directive(std::string_view line, const std::string& name, const Origin& origin) {
    std::string_view rest = Trimmed(line.substr(1));
    const std::size_t word_end = std::min(rest.find_first_of(" \t<\""), rest.size());
    const std::string_view word = rest.substr(0, word_end);
    rest = Trimmed(rest.substr(word_end));
    if (word == "include") {
      if (rest.size() >= 2 &&
          ((rest.front() == '<' && rest.back() == '>') || (rest.front() == '"' && rest.back() == '"'))) {
        return Include(std::string(rest.substr(1, rest.size() - 2)), name, origin);
      }
      Skip(origin, "an #include without a <name> or \"name\"");
      return true;
    }
    constexpr std::array<std::string_view, 5> kGuards = {"ifndef", "ifdef", "define", "undef", "endif"};
    if (std::ranges::find(kGuards, word) != kGuards.end()) return true;
    Skip(origin, "a line yestral-import cannot read");
    return true;
  }

  bool Include(const std::string& included, const std::string& name, const Origin& origin) {
    std::vector<std::string> places;
    if (included.starts_with('/')) {
      places.push_back(included);
    } else {
      const std::size_t slash = name.rfind('/');
      places.push_back((slash == std::string::npos ? std::string() : name.substr(0, slash + 1)) + included);
      std::ranges::transform(options_.include_directories, std::back_inserter(places),
                             [&included](const std::string& directory) {
                               std::string place = directory;
                               place += '/';
                               place += included;
                               return place;
                             });
    }
    for (const std::string& place : places) {
      if (read_.contains(place)) return true;
      const platform::FileBytes file = platform::ReadFileBytes(place, kSourceSizeLimit);
      if (file.outcome == platform::ReadOutcome::kCannotOpen) continue;
      return ReadOpened(place, file);
    }
    reading_.unread.push_back(origin.file + ":" + std::to_string(origin.line) + ": cannot find the included file " +
                              included);
    return false;
  }

  void Skip(const Origin& origin, std::string reason) {
    reading_.skipped.push_back({.origin = origin, .message = "skipped: " + std::move(reason)});
  }

  void Finish(std::optional<Entry>& entry) {
    if (!entry) return;
    const Entry done = std::move(*entry);
    entry.reset();
    switch (done.date.kind) {
      case CalendarDate::Kind::kMoving:
        return Skip(done.origin, "the date moves from year to year");
      case CalendarDate::Kind::kNoSuchDate:
        return Skip(done.origin, "no year has this date");
      case CalendarDate::Kind::kUnreadable:
        return Skip(done.origin, "a date yestral-import cannot read");
      case CalendarDate::Kind::kFixed:
      case CalendarDate::Kind::kEveryMonth:
        break;
    }
    if (done.text.empty()) return Skip(done.origin, "the entry has no text");
    const daydata::KeyKind kind = options_.birthdays ? daydata::KeyKind::kBirthday : daydata::KeyKind::kEvent;
    for (int month = 1; month <= 12; ++month) {
      const bool every = done.date.kind == CalendarDate::Kind::kEveryMonth;
      if (every ? done.date.day > daydata::DaysInMonth(month) : month != done.date.month) continue;
      reading_.records.push_back(
          {.kind = kind, .month = month, .day = done.date.day, .text = done.text, .origin = done.origin});
    }
  }

  const CalendarOptions& options_;
  SourceReading& reading_;
  std::set<std::string> read_;
};

}  // namespace

SourceReading ReadCalendarFiles(const std::vector<std::string>& files, const CalendarOptions& options) {
  SourceReading reading;
  CalendarReader reader(options, reading);
  for (const std::string& file : files) (void)reader.ReadFile(file);
  return reading;
}

}  // namespace yestral::import
