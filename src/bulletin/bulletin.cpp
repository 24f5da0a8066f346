// Writing the bulletin's pieces.
#include "bulletin.h"

namespace yestral::bulletin {
namespace {

struct SectionPieces {
  std::string_view heading;
  std::string_view line_prefix;
};

SectionPieces PiecesOf(Section section) {
  switch (section) {
    case Section::kEvents:
      return {kEventsHeading, kEventLinePrefix};
    case Section::kBirthdays:
      return {kBirthdaysHeading, kBirthdayLinePrefix};
    case Section::kWitticism:
      return {kWitticismHeading, kWitticismLinePrefix};
  }
  return {};
}

}  // namespace

void WriteHeading(platform::OutputStream& out, Section section) { out.Write(PiecesOf(section).heading); }

void WriteRecordLine(platform::OutputStream& out, Section section, std::string_view text) {
  out.Write(PiecesOf(section).line_prefix);
  out.Write(text.substr(0, text.find('\0')));
  out.Write("\n");
}

void WriteReminder(platform::OutputStream& out, int day_of_month) {
  if (day_of_month <= 5) out.Write(kEarlyReminder);
  if (day_of_month >= 27) out.Write(kLateReminder);
}

}  // namespace yestral::bulletin
