// Data file names and day keys.
#include <array>

#include "daydata.h"

namespace yestral::daydata {

std::string_view DayFileBaseName(int month) {
  static constexpr std::array<std::string_view, 12> kBaseNames = {
      "yest.jan", "yest.feb", "yest.mar", "yest.apr", "yest.may", "yest.jun",
      "yest.jul", "yest.aug", "yest.sep", "yest.oct", "yest.nov", "yest.dec"};
  return kBaseNames.at(static_cast<std::size_t>(month - 1));
}

KeyDigits FormKeyDigits(int day, int month) {
  const auto digit = [](int value) { return static_cast<char>('0' + value); };
  const int TDay = day / 10;
  const int Tmonth = month / 10;
  return {.e = digit(day - 10 * TDay), .f = digit(TDay), .g = digit(Tmonth), .h = digit(month - 10 * Tmonth)};
}

std::string FormKey(KeyKind kind, const KeyDigits& digits) {
  switch (kind) {
    case KeyKind::kEvent:
      return {'S', digits.f, digits.e};
    case KeyKind::kBirthday:
      return {'B', digits.f, digits.e};
    case KeyKind::kWitticism:
      return {'W', digits.g, digits.h, digits.f, digits.e};
  }
  return {};
}

}  // namespace yestral::daydata
