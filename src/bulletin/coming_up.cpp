// Writing the "Coming up" section's pieces: the day of each birthday ahead
// and the age it brings.
#include <array>
#include <chrono>

#include "bulletin.h"

namespace yestral::bulletin {
namespace {

constexpr std::array<std::string_view, 7> kWeekdays = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr std::array<std::string_view, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr std::size_t kYearDigits = 4;

// Blanks an editor may leave after the year.
bool IsBlank(char byte) { return byte == ' ' || byte == '\t'; }

}  // namespace

void WriteComingUpHeading(platform::OutputStream& out, Colours colours) {
  FileRendering(out, colours).Heading(Section::kComingUp);
}

void WriteComingUpLine(platform::OutputStream& out, const platform::LocalDay& day, std::string_view text,
                       Colours colours) {
  FileRendering(out, colours).ComingUp(day, text);
}

std::string ComingUpText(const platform::LocalDay& day, std::string_view text) {
  std::string_view shown = text.substr(0, text.find('\0'));
  const std::optional<int> age = AgeIn(shown, day.year);
  // The age follows the year's bracket, not the blanks after it.
  while (age && IsBlank(shown.back())) shown.remove_suffix(1);
  std::string line = DayLabel(day) + std::string(shown);
  if (age) line += " turns " + std::to_string(*age);
  return line;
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
