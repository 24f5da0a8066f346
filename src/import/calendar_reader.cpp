// The reader of calendar files, the format of calendar(1): entries, their
// dates, continuation lines and shared files.
#include <algorithm>
#include <array>
#include <iterator>
#include <set>

#include "cli/finding.h"
#include "import.h"

// A calendar file holds one entry per line: a date, a tab, then the text.
//
//   06/15<TAB>text         month/day, also 6/15 and jun/15; 15/06 too,
//                          since no month is 15
//   Jun 15<TAB>text        also "June 15", "Jun. 15", "15 Jun", "15 June"
//   June<TAB>text          the 1st of June, also "06" and "6"
//   15<TAB>text            a number past 12 alone: the 15th of every month
//   * 15<TAB>text          the 15th of every month, also "15 *"
//   <TAB>more text         continues the entry before it, joined by a space
//
// A month is a word that begins with a month's name or abbreviation
// ("Janv", "Sept."), English in any letter case, or of the language of the
// file's LANG= line ("12 янв.", "8 февр." under LANG=ru_RU.UTF-8), as the
// system's locale of that name spells them.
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
//       /usr/share/calendar; a file already read, under any name, is not
//       read again, and one that includes itself is an include loop
//   #ifndef #ifdef #define #undef #endif   guards, passed over
//   /* ... */                              comments, also over several lines
//                                          and within an entry's text
//   LANG=ru_RU.KOI8-R   the file's language and encoding from here on
//       (LANG=UTF-8: an encoding alone; without one, or LANG=C, UTF-8); every text is
//       read in that encoding, and one that is no text in it is skipped
//   Easter=  Paskha=    names for Easter in the dates that follow
//   CALENDAR=  BODUN=   settings, passed over
//   blank lines
//
// A line without a tab shows nothing in calendar(1) either; it is skipped
// with a note, as are dates that name no day (02/30) or cannot be read.
//
// With --birthdays only the entries that tell of a birth ("born", "birth",
// "birthday") are birthdays; the others, deaths among them, are events of
// their date, and a note counts them.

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

// The month a word names, 1 to 12, or 0: a word that begins with a month's
// name or abbreviation, English or of the file's language, as calendar(1)
// reads "Janv" and "февр" ("марта" begins with "мар"). Letter case counts
// only outside ASCII.
int MonthOfName(std::string_view word, const MonthNames& names) {
  const std::string lower = Lower(word);
  for (std::size_t i = 0; i < kMonthNames.size(); ++i) {
    if (lower.starts_with(kMonthNames.at(i).substr(0, 3))) return static_cast<int>(i) + 1;
  }
  for (std::size_t i = 0; i < names.size() && i < 12; ++i) {
    for (const std::string& name : names.at(i)) {
      std::string_view form = name;
      if (form.ends_with('.')) form.remove_suffix(1);
      if (!form.empty() && lower.starts_with(Lower(form))) return static_cast<int>(i) + 1;
    }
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

CalendarDate ParseCalendarDate(std::string_view field, const std::vector<std::string>& easter_names,
                               const MonthNames& month_names) {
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
  if (words.size() == 1 && MonthOfName(words[0], month_names) != 0) return Fixed(MonthOfName(words[0], month_names), 1);
  if (words.size() == 1 && IsDigits(words[0])) {
    // A number alone: a month's 1st, or past 12 a day of every month.
    const int number = NumberOf(words[0]);
    if (number >= 1 && number <= 12) return Fixed(number, 1);
    if (number > 12 && number <= 31) return {.kind = CalendarDate::Kind::kEveryMonth, .month = 0, .day = number};
    return {.kind = CalendarDate::Kind::kNoSuchDate, .month = 0, .day = number};
  }
  if (words.size() != 2) return {};
  if (IsDigits(words[0]) && IsDigits(words[1])) {
    const int first = NumberOf(words[0]);
    const int second = NumberOf(words[1]);
    // Month first, as calendar(1) reads them, unless only day first makes a date.
    return first > 12 && second >= 1 && second <= 12 ? Fixed(second, first) : Fixed(first, second);
  }
  if (MonthOfName(words[0], month_names) != 0 && IsDigits(words[1])) return Fixed(MonthOfName(words[0], month_names), NumberOf(words[1]));
  if (IsDigits(words[0]) && MonthOfName(words[1], month_names) != 0) return Fixed(MonthOfName(words[1], month_names), NumberOf(words[0]));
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

// What a file's settings lines said; they hold for that file only.
struct FileSettings {
  std::vector<std::string> easter_names;
  std::string encoding = "UTF-8";
  MonthNames month_names;
};

// Words that tell of a birth, in any letter case; an entry with none of
// them ("died", "baptised", "founded") is no birthday.
constexpr std::array<std::string_view, 4> kBirthWords = {"born", "birth", "birthday", "birthdays"};

bool TellsOfABirth(std::string_view text) {
  std::string word;
  const auto is_birth = [&word] {
    while (!word.empty() && (word.back() == ',' || word.back() == ';' || word.back() == ':' || word.back() == ')')) {
      word.pop_back();
    }
    const bool birth = std::ranges::find(kBirthWords, word) != kBirthWords.end() || word.ends_with("birthday");
    word.clear();
    return birth;
  };
  for (const char c : text) {
    if (c == ' ' || c == '\t' || c == '(' || c == '"') {
      if (is_birth()) return true;
      continue;
    }
    word += platform::AsciiLower(c);
  }
  return is_birth();
}

// Files nested by #include deeper than this are not read.
constexpr std::size_t kIncludeDepthLimit = 64;

class CalendarReader {
 public:
  CalendarReader(const CalendarOptions& options, SourceReading& reading) : options_(options), reading_(reading) {}

  // Reads the source `name`: nothing when it is a file already read, under
  // this name or another.
  void ReadSource(const std::string& name) {
    const std::optional<platform::FileIdentity> identity = platform::IdentifyFile(name);
    if (identity) {
      const auto earlier = FindRead(*identity);
      if (earlier != read_.end()) {
        AddNote(reading_, name, "the same file as " + earlier->name + ", read once");
        return;
      }
    }
    const std::size_t before = recognized_;
    if (ReadOpened(name, identity, platform::ReadFileBytes(name, kSourceSizeLimit)) && recognized_ == before) {
      reading_.unread.push_back(name + ": not a calendar file (no line has a date, a tab and a text)");
    }
  }

 private:
  struct ReadFile {
    platform::FileIdentity identity;
    std::string name;
  };

  [[nodiscard]] std::vector<ReadFile>::const_iterator FindRead(const platform::FileIdentity& identity) const {
    return std::ranges::find_if(read_, [&identity](const ReadFile& file) { return file.identity == identity; });
  }

  bool ReadOpened(const std::string& name, const std::optional<platform::FileIdentity>& identity,
                  const platform::FileBytes& file) {
    if (file.outcome != platform::ReadOutcome::kRead) {
      reading_.unread.push_back(UnreadComplaint(name, file));
      return false;
    }
    if (identity) {
      read_.push_back({.identity = *identity, .name = name});
      open_.push_back(*identity);
    }
    std::size_t moved = 0;
    const bool fine = ReadLines(name, file.bytes, moved);
    if (moved > 0) {
      AddNote(reading_, name,
              cli::Counted(moved, "entry", "entries") + " that tell of no birth (a death, say) went to the events, not the birthdays");
    }
    if (identity) open_.pop_back();
    return fine;
  }

  // Whether the words before one of the first spaces of `line` read as a
  // date: a line that is an entry but for its tab ("07/04 Independence
  // Day"), not prose or a fortune file's "%".
  static bool StartsWithDate(std::string_view line, const FileSettings& settings) {
    constexpr int kWordsOfADate = 3;  // "May Sun+2", "Jun 7"
    std::size_t space = 0;
    for (int words = 0; words < kWordsOfADate; ++words) {
      space = line.find(' ', space + (words > 0 ? 1 : 0));
      const std::string_view field = line.substr(0, space);
      if (ParseCalendarDate(field, settings.easter_names, settings.month_names).kind !=
          CalendarDate::Kind::kUnreadable) {
        return true;
      }
      if (space == std::string_view::npos) break;
    }
    return false;
  }

  // `moved` counts the entries that are no birthday.
  bool ReadLines(const std::string& name, std::string_view bytes, std::size_t& moved) {
    std::optional<Entry> entry;
    FileSettings settings;
    bool in_comment = false;
    bool fine = true;
    for (LineReader lines(bytes); lines.Next();) {
      const std::string line = WithoutComments(lines.line(), in_comment);
      if (Trimmed(line).empty()) continue;
      const Origin origin{.file = name, .line = lines.number()};
      if (line.front() == '\t') {
        // Continues the entry before it; one that was skipped stays skipped.
        ++recognized_;
        if (entry) {
          if (!entry->text.empty()) entry->text += ' ';
          entry->text += Trimmed(line);
        }
        continue;
      }
      Finish(entry, settings, moved);
      if (line.front() == '#') {
        ++recognized_;
        fine = Directive(line, name, origin) && fine;
        continue;
      }
      if (Setting(line, origin, settings)) {
        ++recognized_;
        continue;
      }
      const std::size_t tab = line.find('\t');
      if (tab == std::string::npos) {
        Skip(origin, StartsWithDate(line, settings) ? "no tab between the date and the text"
                                                    : "not an entry: the line starts with no date");
        continue;
      }
      ++recognized_;
      entry = Entry{
          .date = ParseCalendarDate(std::string_view(line).substr(0, tab), settings.easter_names, settings.month_names),
          .origin = origin,
          .text = std::string(Trimmed(std::string_view(line).substr(tab + 1)))};
    }
    Finish(entry, settings, moved);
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

  // Whether `line` is a settings line; what it sets goes to `settings`.
  bool Setting(std::string_view line, const Origin& origin, FileSettings& settings) {
    for (std::string_view setting : {"CALENDAR=", "BODUN="}) {
      if (line.starts_with(setting)) return true;
    }
    for (std::string_view setting : {"Easter=", "Paskha="}) {
      if (!line.starts_with(setting)) continue;
      const std::string_view easter = Trimmed(line.substr(setting.size()));
      if (!easter.empty()) settings.easter_names.emplace_back(easter);
      return true;
    }
    if (!line.starts_with("LANG=")) return false;
    Language(Trimmed(line.substr(5)), origin, settings);
    return true;
  }

  // LANG=ru_RU.KOI8-R: the encoding after the dot, the month names of the
  // locale; LANG=UTF-8 names an encoding alone.
  void Language(std::string_view value, const Origin& origin, FileSettings& settings) {
    // The C locale (POSIX is its other name) is no encoding: its texts are
    // ASCII, which UTF-8 reads as it is, and its month names English.
    if (value == "C" || value == "POSIX") {
      settings.encoding = "UTF-8";
      settings.month_names.clear();
      return;
    }
    const std::size_t dot = value.find('.');
    const bool has_language = value.find('_') != std::string_view::npos || dot != std::string_view::npos;
    const std::string_view encoding = dot != std::string_view::npos ? value.substr(dot + 1)
                                      : has_language               ? std::string_view{}
                                                                   : value;
    if (!encoding.empty()) settings.encoding = encoding;
    settings.month_names.clear();
    if (value.find('_') == std::string_view::npos) return;
    if (std::optional<MonthNames> names = platform::MonthNamesOf(std::string(value))) {
      settings.month_names = std::move(*names);
    } else {
      AddNote(reading_, origin.file,
              "the system has no locale " + std::string(value) + " (line " + std::to_string(origin.line) +
                  "): its month names are not read, only English ones");
    }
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
      const std::optional<platform::FileIdentity> identity = platform::IdentifyFile(place);
      if (!identity) continue;
      if (std::ranges::find(open_, *identity) != open_.end()) {
        Skip(origin, "an include loop: " + included + " is a file that is being read already");
        return true;
      }
      if (FindRead(*identity) != read_.end()) return true;
      if (open_.size() >= kIncludeDepthLimit) {
        Skip(origin, "files included more than " + std::to_string(kIncludeDepthLimit) + " deep");
        return true;
      }
      const platform::FileBytes file = platform::ReadFileBytes(place, kSourceSizeLimit);
      if (file.outcome == platform::ReadOutcome::kMissing) continue;
      return ReadOpened(place, identity, file);
    }
    reading_.unread.push_back(origin.file + ":" + std::to_string(origin.line) + ": cannot find the included file " +
                              included);
    return false;
  }

  void Skip(const Origin& origin, std::string reason) {
    reading_.skipped.push_back({.origin = origin, .message = "skipped: " + std::move(reason)});
  }

  void Finish(std::optional<Entry>& entry, const FileSettings& settings, std::size_t& moved) {
    if (!entry) return;
    Entry done = std::move(*entry);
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
    platform::ConvertedText text = platform::ConvertText(done.text, settings.encoding, "UTF-8");
    if (text.outcome == platform::ConversionOutcome::kUnknownEncoding) {
      return Skip(done.origin, "the system cannot read the encoding " + settings.encoding);
    }
    if (text.outcome != platform::ConversionOutcome::kConverted) {
      return Skip(done.origin, "bytes that are no text in " + settings.encoding);
    }
    daydata::KeyKind kind = daydata::KeyKind::kEvent;
    if (options_.birthdays) {
      kind = TellsOfABirth(text.text) ? daydata::KeyKind::kBirthday : daydata::KeyKind::kEvent;
      if (kind == daydata::KeyKind::kEvent) ++moved;
    }
    for (int month = 1; month <= 12; ++month) {
      const bool every = done.date.kind == CalendarDate::Kind::kEveryMonth;
      if (every ? done.date.day > daydata::DaysInMonth(month) : month != done.date.month) continue;
      reading_.records.push_back(
          {.kind = kind, .month = month, .day = done.date.day, .text = text.text, .origin = done.origin});
    }
  }

  const CalendarOptions& options_;
  SourceReading& reading_;
  std::vector<ReadFile> read_;                // every file read, by identity
  std::vector<platform::FileIdentity> open_;  // the files being read, each including the next
  std::size_t recognized_ = 0;                // lines of the format: entries, directives, settings
};

}  // namespace

SourceReading ReadCalendarFiles(const std::vector<std::string>& files, const CalendarOptions& options) {
  SourceReading reading;
  CalendarReader reader(options, reading);
  for (const std::string& file : files) reader.ReadSource(file);
  return reading;
}

}  // namespace yestral::import
