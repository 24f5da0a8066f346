// iCalendar files where libical is not built (Windows): the importer says so
// before it reads anything.
#include "import/import.h"

namespace yestral::import {

std::optional<std::string> IcalendarUnavailable() {
  return "the icalendar source is not available on Windows, where yestral is built without libical; import the .ics"
    " file with yestral-import on Linux and copy the day files it writes here (calendar, fortune and vcard work"
    " here)";
}

SourceReading ReadIcalendar(std::string_view /*bytes*/, const std::string& file, bool /*birthdays*/,
                            int /*first_year*/) {
  SourceReading reading;
  reading.unread.push_back(file + ": " + *IcalendarUnavailable());
  return reading;
}

}  // namespace yestral::import
