// Writing the bulletin's pieces.
#include "bulletin.h"

namespace yestral::bulletin {

void WriteHeading(platform::OutputStream& out, Section section) {
  switch (section) {
    case Section::kEvents:
      out.Write(kEventsHeading);
      return;
    case Section::kBirthdays:
      out.Write(kBirthdaysHeading);
      return;
    case Section::kWitticism:
      out.Write(kWitticismHeading);
      return;
  }
}

void WriteRecordLine(platform::OutputStream& out, Section section, std::string_view text) {
  switch (section) {
    case Section::kEvents:
      out.Write(kEventLinePrefix);
      break;
    case Section::kBirthdays:
      out.Write(kBirthdayLinePrefix);
      break;
    case Section::kWitticism:
      out.Write(kWitticismLinePrefix);
      break;
  }
  out.Write(text.substr(0, text.find('\0')));
  out.Write("\n");
}

void WriteReminder(platform::OutputStream& out, int day_of_month) {
  if (day_of_month <= 5) out.Write(kEarlyReminder);
  if (day_of_month >= 27) out.Write(kLateReminder);
}

}  // namespace yestral::bulletin
