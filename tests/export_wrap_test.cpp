// An entry that yestral-import wrapped into several records to fit the
// bulletin's columns is read by yestral-export as one entry, its text whole,
// and importing that text again finds it there already. (Records of one key
// on consecutive lines that the writer would write from their joined text
// are one entry to the exporter, whoever wrote them: the neighbours here
// stand on other dates.)
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "export/export.h"
#include "import/import.h"

namespace yestral {
namespace {

struct WrapCase {
  const char* name;
  daydata::KeyKind kind;
  std::string text;
  daydata::Encoding encoding = daydata::Encoding::kUtf8;
};

void PrintTo(const WrapCase& wrap_case, std::ostream* out) { *out << wrap_case.name; }

std::string Repeated(std::string_view part, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += part;
  return out;
}

class ImportThenExport : public ::testing::TestWithParam<WrapCase> {};

TEST_P(ImportThenExport, AWrappedEntryComesBackWhole) {
  const WrapCase& c = GetParam();
  const bool witticism = c.kind == daydata::KeyKind::kWitticism;
  const std::string name = witticism ? "wit.wit" : "yest.jun";
  const std::vector<import::SourceRecord> records = {
      {.kind = c.kind, .month = 6, .day = 6, .text = "A short one before", .origin = {}},
      {.kind = c.kind, .month = 6, .day = 7, .text = c.text, .origin = {}},
      {.kind = c.kind, .month = 6, .day = 8, .text = "and a short one after", .origin = {}},
  };
  const import::MergedFile merged = import::MergeRecords(name, std::nullopt, records, {.no_break_space = c.encoding});
  ASSERT_EQ(merged.added, 3U);

  const exporting::ShownEntries shown = exporting::ReadShownEntries(
      merged.bytes, name, witticism ? std::nullopt : std::optional<int>(6), c.encoding);
  ASSERT_EQ(shown.entries.size(), 3U) << merged.bytes;
  const exporting::Entry& entry = shown.entries[1];
  EXPECT_GT(entry.records, 2U);
  EXPECT_EQ(entry.text, c.text);
  EXPECT_EQ(shown.entries[0].records, 1U);
  EXPECT_EQ(shown.entries[2].records, 1U);

  // The exported texts, imported again, are there already.
  std::vector<import::SourceRecord> again;
  for (const exporting::Entry& each : shown.entries) {
    again.push_back({.kind = c.kind, .month = 6, .day = each.day, .text = each.text, .origin = {}});
  }
  const import::MergedFile second = import::MergeRecords(name, merged.bytes, again, {.no_break_space = c.encoding});
  EXPECT_EQ(second.added, 0U);
  EXPECT_EQ(second.present, 3U);
  EXPECT_EQ(second.bytes, merged.bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Wrapping, ImportThenExport,
    ::testing::Values(WrapCase{"Words", daydata::KeyKind::kEvent, Repeated("the long history of it ", 12) + "ends"},
                      WrapCase{"ABirthdayOfWideCharacters", daydata::KeyKind::kBirthday,
                               Repeated("\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E ", 30) + "end"},
                      WrapCase{"ThaiWithoutSpaces", daydata::KeyKind::kEvent,
                               Repeated("\xE0\xB8\x81\xE0\xB8\xB5\xE0\xB9\x88", 40)},
                      WrapCase{"AWitticismWithZWords", daydata::KeyKind::kWitticism,
                               Repeated("a zebra at the zoo ", 15) + "zzz"},
                      WrapCase{"Latin1", daydata::KeyKind::kEvent, Repeated("cr\xE8me br\xFBl\xE9" "e ", 15) + "fin",
                               daydata::Encoding::kLatin1}),
    [](const auto& test_info) { return std::string(test_info.param.name); });

}  // namespace
}  // namespace yestral
