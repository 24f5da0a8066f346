// The bulletin a run is expected to write, built from the program's own
// headings and line prefixes, for every test that compares whole bulletins.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "bulletin/bulletin.h"
#include "test_support.h"

namespace yestral::testing {

// The texts of a bulletin's sections, each as its line shows it after the
// section's prefix (the blank after the key included).
struct BulletinSections {
  std::vector<std::string> events = {};
  std::vector<std::string> births = {};
  // None: the bulletin ends after the birthdays, as when wit.wit is missing.
  std::optional<std::vector<std::string>> witticisms = std::vector<std::string>{};
};

// The bulletin of day `day` of a month, with the reminder of the first five
// and the last days after the witticisms, in CR LF lines.
inline std::string ExpectedBulletin(const BulletinSections& sections, int day) {
  std::string out(bulletin::kEventsHeading);
  for (const std::string& text : sections.events) out.append(bulletin::kEventLinePrefix).append(text) += '\n';
  out += bulletin::kBirthdaysHeading;
  for (const std::string& text : sections.births) out.append(bulletin::kBirthdayLinePrefix).append(text) += '\n';
  if (sections.witticisms) {
    out += bulletin::kWitticismHeading;
    for (const std::string& text : *sections.witticisms) {
      out.append(bulletin::kWitticismLinePrefix).append(text) += '\n';
    }
    if (day <= 5) out += bulletin::kEarlyReminder;
    if (day >= 27) out += bulletin::kLateReminder;
  }
  return DosLineEnds(out);
}

}  // namespace yestral::testing
