// Data file names and day keys.
#include <array>
#include <filesystem>

#include "daydata.h"

namespace yestral::daydata {

// Maps days and months to data file names and to the key words of their records, by tables and
// digit arithmetic with no state kept. DataFilesUnder and RoleFromName both draw on
// DayFileBaseName, so a name formed by one is recognised by the other. Keys are made in steps:
// SplitTens, KeyDigitsFrom, then FormKey.
int DaysInMonth(int month) {
  static constexpr std::array<int, 12> kLongestMonth = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Month 0 becomes a huge index after the cast, so at() throws for it as it does for 13.
  return kLongestMonth.at(static_cast<std::size_t>(month - 1));
}

std::string_view DayFileBaseName(int month) {
  static constexpr std::array<std::string_view, 12> kBaseNames = {
      "yest.jan", "yest.feb", "yest.mar", "yest.apr", "yest.may", "yest.jun",
      "yest.jul", "yest.aug", "yest.sep", "yest.oct", "yest.nov", "yest.dec"};
  return kBaseNames.at(static_cast<std::size_t>(month - 1));
}

DataFileNames DataFilesUnder(std::string_view prefix) {
  DataFileNames files;
  for (std::size_t i = 0; i < files.size(); ++i) {
    DataFileName& file = files.at(i);
    const int month = static_cast<int>(i) + 1;
    // At index 12 month is 13, which DayFileBaseName would throw on, so this case must come first.
    if (i == kWitticismFileIndex) {
      file.name = std::string(prefix) + std::string(kWitticismFileBaseName);
      file.role = {.kind = DataFileKind::kWitticism, .month = std::nullopt};
    } else {
      file.name = std::string(prefix) + std::string(DayFileBaseName(month));
      file.role = {.kind = DataFileKind::kDay, .month = month};
    }
  }
  return files;
}

std::optional<DataFileRole> RoleFromName(std::string_view file_name) {
  // Directories are dropped before comparing: "data/YEST.FEB" gives month 2, and a path ending in
  // a slash gives nothing.
  const std::string base = std::filesystem::path(file_name).filename().string();
  if (platform::EqualIgnoringAsciiCase(base, kWitticismFileBaseName)) {
    return DataFileRole{.kind = DataFileKind::kWitticism, .month = std::nullopt};
  }
  for (int month = 1; month <= 12; ++month) {
    if (platform::EqualIgnoringAsciiCase(base, DayFileBaseName(month))) {
      return DataFileRole{.kind = DataFileKind::kDay, .month = month};
    }
  }
  return std::nullopt;
}

// Meant for 0 to 99: 100 would give 10 tens, which KeyDigitsFrom turns into ':' rather than a
// digit.
TensAndUnits SplitTens(int value) { return {.tens = value / 10, .units = value % 10}; }

KeyDigits KeyDigitsFrom(TensAndUnits day, TensAndUnits month) {
  const auto digit = [](int value) { return static_cast<char>('0' + value); };
  return {.e = digit(day.units), .f = digit(day.tens), .g = digit(month.tens), .h = digit(month.units)};
}

KeyDigits FormKeyDigits(int day, int month) { return KeyDigitsFrom(SplitTens(day), SplitTens(month)); }

// Event and birthday keys carry no month, so S07 is the same word in all twelve day files and the
// file chosen settles the month.
std::string FormKey(KeyKind kind, const KeyDigits& digits) {
  switch (kind) {
    case KeyKind::kEvent:
      return {'S', digits.f, digits.e};
    case KeyKind::kBirthday:
      return {'B', digits.f, digits.e};
    case KeyKind::kWitticism:
      // Month before day: 7 June has g '0', h '6', f '0', e '7', giving W0607.
      return {'W', digits.g, digits.h, digits.f, digits.e};
  }
  return {};
}

}  // namespace yestral::daydata
