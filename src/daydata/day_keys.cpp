// Data file names and day keys.
#include <array>

#include "daydata.h"

namespace yestral::daydata {

// Month 0 or 13 makes at() throw std::out_of_range; for 0 the index -1 wraps to a huge unsigned
// value.
int DaysInMonth(int month) {
  static constexpr std::array<int, 12> kLongestMonth = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return kLongestMonth.at(static_cast<std::size_t>(month - 1));
}

std::string_view DayFileBaseName(int month) {
  static constexpr std::array<std::string_view, 12> kBaseNames = {
      "yest.jan", "yest.feb", "yest.mar", "yest.apr", "yest.may", "yest.jun",
      "yest.jul", "yest.aug", "yest.sep", "yest.oct", "yest.nov", "yest.dec"};
  return kBaseNames.at(static_cast<std::size_t>(month - 1));
}

TensAndUnits SplitTens(int value) { return {.tens = value / 10, .units = value % 10}; }

KeyDigits KeyDigitsFrom(TensAndUnits day, TensAndUnits month) {
  // Gives a digit only for 0 to 9, so days and months must stay below 100.
  const auto digit = [](int value) { return static_cast<char>('0' + value); };
  return {.e = digit(day.units), .f = digit(day.tens), .g = digit(month.tens), .h = digit(month.units)};
}

// 7 June splits into 0 and 7, and 0 and 6, giving e '7', f '0', g '0' and h '6'.
KeyDigits FormKeyDigits(int day, int month) { return KeyDigitsFrom(SplitTens(day), SplitTens(month)); }

std::string FormKey(KeyKind kind, const KeyDigits& digits) {
  switch (kind) {
    case KeyKind::kEvent:
      return {'S', digits.f, digits.e};
    case KeyKind::kBirthday:
      return {'B', digits.f, digits.e};
    case KeyKind::kWitticism:
      // Month comes before day, tens before units: 7 June gives W0607.
      return {'W', digits.g, digits.h, digits.f, digits.e};
  }
  return {};
}

}  // namespace yestral::daydata
