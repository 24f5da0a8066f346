// The "Coming up" section's layout: the day of each birthday ahead, its
// records as one entry, the age it brings, and lines that fit a terminal.
#include <algorithm>
#include <array>
#include <chrono>
#include <iterator>

#include "bulletin.h"

namespace yestral::bulletin {
namespace {

constexpr std::array<std::string_view, 7> kWeekdays = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr std::array<std::string_view, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr std::size_t kYearDigits = 4;
// "Sat 10 Jun": every day label has these columns.
constexpr std::size_t kDayLabelColumns = 10;
constexpr std::size_t kTabStop = 8;

// Blanks an editor may leave after the year.
bool IsBlank(char byte) { return byte == ' ' || byte == '\t'; }

// One character of a line as a terminal shows it. A colour sequence takes
// no column; a byte that begins no character of UTF-8 (a one-byte code
// page's letter), and a character the terminal cannot show, take one.
struct Character {
  std::size_t length = 1;
  std::size_t columns = 1;
  bool tab = false;
};

Character CharacterAt(std::string_view text, std::size_t at) {
  if (const std::size_t colour = ColourSequenceLength(text.substr(at))) return {.length = colour, .columns = 0};
  const auto lead = static_cast<unsigned char>(text[at]);
  if (lead == '\t') return {.length = 1, .columns = 0, .tab = true};
  if (lead < 0x80) return {};
  const std::size_t length = lead >= 0xF8 ? 0 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
  if (length == 0 || at + length > text.size()) return {};
  char32_t code = lead & (0x7FU >> length);
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[at + i]);
    if ((next & 0xC0U) != 0x80U) return {};
    code = (code << 6U) | (next & 0x3FU);
  }
  const int columns = platform::TerminalColumns(code);
  return {.length = length, .columns = columns < 0 ? 1 : static_cast<std::size_t>(columns)};
}

std::size_t After(std::size_t column, const Character& character) {
  return character.tab ? (column / kTabStop + 1) * kTabStop : column + character.columns;
}

std::size_t PrefixColumns() {
  static const std::size_t columns = WithoutColours(kComingUpLinePrefix).size();
  return columns;
}

// Whether the word after the blanks at `blank` (with the glued part after
// it, from `glued_from`) fits a line that begins with `indent` blanks.
bool FitsALine(std::string_view line, std::size_t blank, std::size_t glued_from, std::size_t indent) {
  std::size_t at = blank;
  while (at < line.size() && IsBlank(line[at])) ++at;
  std::size_t column = PrefixColumns() + indent;
  for (; at < line.size() && (at >= glued_from || !IsBlank(line[at]));) {
    const Character character = CharacterAt(line, at);
    column = After(column, character);
    if (column > kComingUpColumns) return false;
    at += character.length;
  }
  return true;
}

// `line` (what follows the prefix) in lines of at most kComingUpColumns. A
// line is broken at the last blank that leaves it short enough, before
// `glued_from` (the age, which stays with its year); failing one, inside the
// word, never before a combining mark. What follows goes on under the
// column where the line's text begins, after the day label's place.
std::vector<std::string> Wrapped(std::string line, std::size_t glued_from) {
  std::vector<std::string> lines;
  // Where the text begins, in columns of the line and in bytes.
  std::size_t text_column = PrefixColumns();
  std::size_t text_start = 0;
  for (; text_start < line.size(); ++text_start) {
    const bool blank = IsBlank(line[text_start]);
    if (!blank && text_start >= kDayLabelColumns) break;
    text_column = After(text_column, CharacterAt(line, text_start));
  }
  // A text indented past the middle of the line goes on from the middle.
  const std::string indent(std::min(text_column, kComingUpColumns / 2) - PrefixColumns(), ' ');
  while (true) {
    std::size_t column = PrefixColumns();
    std::size_t fits = 0;          // the bytes that fit
    std::size_t last_blank = 0;    // the last blank break that fits; 0 for none
    bool all_fit = true;
    for (std::size_t at = 0; at < line.size();) {
      const Character character = CharacterAt(line, at);
      if (at > text_start && at < glued_from && IsBlank(line[at]) && !IsBlank(line[at - 1])) last_blank = at;
      column = After(column, character);
      if (column > kComingUpColumns) {
        all_fit = false;
        break;
      }
      at += character.length;
      if (at < line.size() && CharacterAt(line, at).columns == 0 && !IsBlank(line[at]) &&
          ColourSequenceLength(std::string_view(line).substr(at)) == 0) {
        continue;  // a combining mark stays with the character before it
      }
      fits = at;
    }
    if (all_fit) break;
    std::size_t cut = last_blank;
    std::size_t rest = last_blank;
    // A word too wide for a line of its own is cut where it stands.
    if (cut != 0 && !FitsALine(line, cut, glued_from, indent.size())) cut = rest = 0;
    if (cut == 0) {
      // A word wider than the room: cut where it fits, one character at the
      // least.
      cut = rest = fits > text_start ? fits : text_start + CharacterAt(line, text_start).length;
    }
    while (rest < line.size() && IsBlank(line[rest])) ++rest;
    if (rest == line.size()) {  // only blanks are left over
      line.resize(cut);
      break;
    }
    lines.push_back(line.substr(0, cut));
    line.replace(0, rest, indent);
    // A cut inside the age leaves the rest of it glued.
    glued_from = glued_from > rest ? glued_from - rest + indent.size() : indent.size();
    text_start = indent.size();
  }
  lines.push_back(std::move(line));
  return lines;
}

}  // namespace

std::vector<std::string> ComingUpLines(const ComingUpEntry& entry) {
  std::vector<std::string> lines;
  if (entry.records.empty()) return lines;
  std::vector<std::string_view> records(entry.records.size());
  std::ranges::transform(entry.records, records.begin(), [](const std::string& record) {
    return std::string_view(record).substr(0, record.find('\0'));
  });
  std::string_view& last = records.back();
  const std::optional<int> age = AgeIn(last, entry.day.year);
  // The age follows the year's bracket, not the blanks after it.
  while (age && IsBlank(last.back())) last.remove_suffix(1);
  for (std::size_t at = 0; at < records.size(); ++at) {
    std::string line = at == 0 ? DayLabel(entry.day) : std::string(kDayLabelColumns, ' ');
    line += records[at];
    const std::size_t glued_from = line.size();
    if (age && at + 1 == records.size()) line += " turns " + std::to_string(*age);
    std::vector<std::string> wrapped = Wrapped(line, glued_from);
    lines.insert(lines.end(), std::make_move_iterator(wrapped.begin()), std::make_move_iterator(wrapped.end()));
  }
  return lines;
}

void WriteComingUpHeading(platform::OutputStream& out, Colours colours) {
  FileRendering(out, colours).Heading(Section::kComingUp);
}

void WriteComingUpEntry(platform::OutputStream& out, const ComingUpEntry& entry, Colours colours) {
  FileRendering(out, colours).ComingUp(entry);
}

std::string DayLabel(const platform::LocalDay& day) {
  using namespace std::chrono;
  const year_month_day date{year{day.year}, month{static_cast<unsigned>(day.month)},
                            std::chrono::day{static_cast<unsigned>(day.day)}};
  const weekday weekday_of{sys_days{date}};
  std::string label(kWeekdays.at(weekday_of.c_encoding()));
  label += day.day < 10 ? "  " : " ";
  label += std::to_string(day.day);
  label += ' ';
  label += kMonths.at(static_cast<std::size_t>(day.month - 1));
  return label;
}

std::optional<int> AgeIn(std::string_view text, int year) {
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  if (text.size() < kYearDigits + 2 || text.back() != ')') return std::nullopt;
  const std::string_view digits = text.substr(text.size() - kYearDigits - 1, kYearDigits);
  if (text[text.size() - kYearDigits - 2] != '(') return std::nullopt;
  int born = 0;
  for (const char digit : digits) {
    if (digit < '0' || digit > '9') return std::nullopt;
    born = born * 10 + (digit - '0');
  }
  // A year of 0000, or a historical one, is no one's age.
  if (born >= year || year - born > kOldestAge) return std::nullopt;
  return year - born;
}

}  // namespace yestral::bulletin
