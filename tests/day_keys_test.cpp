// Day file names and the three day keys of a date.
#include <gtest/gtest.h>

#include <cstdio>

#include "daydata/daydata.h"

namespace yestral::daydata {
namespace {

// Checks how a date turns into file names and lookup keys. A month selects a day file, while day
// and month pass once through FormKeyDigits, whose result FormKey turns into an event, birthday or
// witticism key. Event and birthday keys hold only the day, as the month is in the file name;
// witticism keys hold month and day, as one file name serves all months.
TEST(DayFileBaseName, OneLowerCaseNamePerMonth) {
  const char* const expected[] = {"yest.jan", "yest.feb", "yest.mar", "yest.apr", "yest.may", "yest.jun",
                                  "yest.jul", "yest.aug", "yest.sep", "yest.oct", "yest.nov", "yest.dec"};
  // Months count from 1 but the array from 0, so month 6 is compared with expected[5], "yest.jun".
  for (int month = 1; month <= 12; ++month) EXPECT_EQ(DayFileBaseName(month), expected[month - 1]);
  EXPECT_EQ(kWitticismFileBaseName, "wit.wit");
}

struct KeyCase {
  int month;
  int day;
  const char* event;
  const char* birthday;
  const char* witticism;
};

TEST(FormKey, TwoDigitDayAndMonthWithLeadingZero) {
  const KeyCase cases[] = {
      {6, 7, "S07", "B07", "W0607"},  {10, 30, "S30", "B30", "W1030"}, {1, 1, "S01", "B01", "W0101"},
      {3, 10, "S10", "B10", "W0310"}, {3, 20, "S20", "B20", "W0320"},  {10, 15, "S15", "B15", "W1015"},
      {9, 5, "S05", "B05", "W0905"},  {12, 31, "S31", "B31", "W1231"}, {2, 29, "S29", "B29", "W0229"},
  };
  for (const KeyCase& c : cases) {
    // The day goes first here, though KeyCase and the witticism key put the month first; swapped,
    // 7 June would give "W0706" instead of "W0607".
    const KeyDigits digits = FormKeyDigits(c.day, c.month);
    EXPECT_EQ(FormKey(KeyKind::kEvent, digits), c.event);
    EXPECT_EQ(FormKey(KeyKind::kBirthday, digits), c.birthday);
    EXPECT_EQ(FormKey(KeyKind::kWitticism, digits), c.witticism);
  }
}

TEST(FormKey, EveryDateOfALeapYearGivesItsOwnKeys) {
  // February has 29 days, so the loops reach W0229 and cover 366 dates.
  const int days_in_month[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  for (int month = 1; month <= 12; ++month) {
    for (int day = 1; day <= days_in_month[month - 1]; ++day) {
      char event[32];
      char witticism[32];
      // The event key repeats from month to month (7 June and 7 July both give "S07"); only the
      // witticism key is unique to a date.
      std::snprintf(event, sizeof event, "S%02d", day);
      std::snprintf(witticism, sizeof witticism, "W%02d%02d", month, day);
      const KeyDigits digits = FormKeyDigits(day, month);
      EXPECT_EQ(FormKey(KeyKind::kEvent, digits), event);
      EXPECT_EQ(FormKey(KeyKind::kWitticism, digits), witticism);
    }
  }
}

// Value-initialized digits must still form a key of full length, and one that matches no date,
// since days and months start at 1.
TEST(FormKey, DigitsBeforeFormingAreZero) {
  EXPECT_EQ(FormKey(KeyKind::kEvent, KeyDigits{}), "S00");
  EXPECT_EQ(FormKey(KeyKind::kWitticism, KeyDigits{}), "W0000");
}

}  // namespace
}  // namespace yestral::daydata
