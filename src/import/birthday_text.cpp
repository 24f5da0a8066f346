// Birthdays from calendars read as birthdays from contacts do: the name
// alone, and the year of birth in parentheses where it is known.
#include <array>
#include <utility>

#include "import.h"

// A calendar's birthday event is most often titled after its person:
//
//   Peter Pan's Birthday      Peter Pan
//   Peter Pan’s birthday      Peter Pan      any apostrophe, any letter case
//   James’ Birthday           James          the apostrophe alone after an s
//   Birthday party            as it is       no name before it
//
// Such a title names a person, so its event's first year is taken for the
// year of birth: "Peter Pan (1980)", as a vCard's BDAY gives it. The first
// year of any other birthday ("Vitamins" with --birthdays) may be only when
// it was put in the calendar, and is left out.

namespace yestral::import {
namespace {

// The apostrophes people and programs write: ASCII, the right single
// quotation mark, the modifier letter apostrophe, the left single quotation
// mark, the grave accent and the acute accent.
constexpr std::array<std::string_view, 6> kApostrophes = {"'", "\xE2\x80\x99", "\xCA\xBC", "\xE2\x80\x98", "`",
                                                          "\xC2\xB4"};

constexpr std::string_view kBirthday = "birthday";

}  // namespace

std::optional<std::string> BirthdayName(std::string_view summary) {
  const std::string_view text = Trimmed(summary);
  if (text.size() <= kBirthday.size() ||
      !platform::EqualIgnoringAsciiCase(text.substr(text.size() - kBirthday.size()), kBirthday)) {
    return std::nullopt;
  }
  std::string_view before = text.substr(0, text.size() - kBirthday.size());
  if (before.empty() || !daydata::IsWordSpace(before.back())) return std::nullopt;
  before = Trimmed(before);
  // "'s" after the name, or the apostrophe alone after a name that ends in s.
  const bool with_s = before.size() > 1 && (before.back() == 's' || before.back() == 'S');
  for (const std::string_view apostrophe : kApostrophes) {
    std::string_view name;
    if (with_s && before.substr(0, before.size() - 1).ends_with(apostrophe)) {
      name = before.substr(0, before.size() - 1 - apostrophe.size());
    } else if (before.ends_with(apostrophe) && before.size() > apostrophe.size() + 1) {
      const char last = before[before.size() - apostrophe.size() - 1];
      if (last == 's' || last == 'S') name = before.substr(0, before.size() - apostrophe.size());
    }
    name = Trimmed(name);
    if (!name.empty()) return std::string(name);
  }
  return std::nullopt;
}

std::string BirthdayText(std::string_view summary, std::optional<int> birth_year) {
  std::optional<std::string> name = BirthdayName(summary);
  if (!name) return std::string(summary);
  if (birth_year) *name += " (" + std::to_string(*birth_year) + ")";
  return std::move(*name);
}

}  // namespace yestral::import
