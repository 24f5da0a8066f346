// What yestral-check --fix promises, as a property of one file: every
// record whose key starts a line and that shows before the fix shows after
// it with the same text (as a reader sees it), a second fix changes
// nothing, and a record that did not show starts to show only where a
// change says why. For the fuzz target and the tests.
#pragma once

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "check/check.h"
#include "daydata/file_scan.h"

namespace yestral::fix_properties {

// A shown text as a reader sees it: no-break spaces read as spaces, a run
// of blanks as one (the record writer writes a no-break space in place of
// the space before a word it joins, or after a tab or the separator), no
// blanks at its end (which the writer drops), and control bytes as the
// spaces the writer makes of them.
inline std::string AsRead(std::string_view text) {
  std::string read;
  const auto blank = [&read] {
    if (read.empty() || read.back() != ' ') read += ' ';
  };
  for (std::size_t at = 0; at < text.size(); ++at) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (text.substr(at).starts_with("\xC2\xA0")) {
      blank();
      ++at;
    } else if (byte <= 0x20 || byte == 0x7F) {
      blank();
    } else {
      read += text[at];
    }
  }
  if (!read.empty() && read.back() == ' ') read.pop_back();
  return read;
}

struct Shown {
  std::string text;
  bool first_on_line = false;
  bool cut = false;  // at the scan's limit
};

// The texts each key's scan shows, in file order.
inline std::vector<std::vector<Shown>> ShownTexts(std::string_view bytes, const daydata::ScanKeys& keys) {
  const daydata::DataFileText text(bytes, daydata::DataFileText::Copy::kOnDemand);
  std::vector<std::vector<Shown>> shown(keys.size());
  daydata::ScanFileLines(text, keys, [&](const daydata::ScannedLine& line) {
    for (const daydata::KeyMatch& match : line.matches) {
      shown[match.key].push_back({.text = AsRead(daydata::ShownText(text, match)), .first_on_line = match.first_on_line,
                                  .cut = match.cut});
    }
  });
  return shown;
}

// The text without its whitespace and control bytes: what survives a text
// wrapped into several records, its control bytes written as spaces.
inline std::string WordsOf(std::string_view text) {
  std::string words;
  std::ranges::copy_if(text, std::back_inserter(words), [](char byte) {
    return !daydata::IsWordSpace(byte) && static_cast<unsigned char>(byte) >= 0x20 && byte != 0x7F;
  });
  return words;
}

inline bool Says(const std::vector<check::Change>& changes, std::string_view what) {
  return std::ranges::any_of(changes,
                             [what](const check::Change& change) { return change.description.Text().find(what) != std::string::npos; });
}

// What --fix of `bytes` breaks of its promises, in a few words; empty when
// it keeps them all.
inline std::string FixBreaksAPromise(const std::string& bytes, const check::FileRole& role, daydata::DataFileKind kind) {
  const check::FixedFile fixed = check::FixDataFile(bytes, role);
  // A second fix changes nothing.
  if (!fixed.report.changes.empty()) return "the check of the fixed file proposes changes";
  const check::FixedFile again = check::FixDataFile(fixed.bytes, role);
  if (again.bytes != fixed.bytes || !again.changes.empty()) return "a second fix changes the file";

  // Every byte it does not speak of stays: a CR goes only with a change
  // that says so (a CR alone that ends a line stays, with a line feed).
  if (std::ranges::count(fixed.bytes, '\r') < std::ranges::count(bytes, '\r') && !Says(fixed.changes, "CR")) {
    return "a CR dropped that no change speaks of";
  }

  const daydata::ScanKeys keys(kind, role.month);
  const std::vector<std::vector<Shown>> before = ShownTexts(bytes, keys);
  const std::vector<std::vector<Shown>> after = ShownTexts(fixed.bytes, keys);
  // Changes that rewrite a record's text: it may then come out in more
  // records than one. And where the file's own line ends are CRs, a text
  // ends at the line end put in for one.
  const bool rewritten =
      Says(fixed.changes, "wrapped") || Says(fixed.changes, "cut") || Says(fixed.changes, "control bytes") ||
      Says(fixed.changes, "written again");
  const bool lines_ended = Says(fixed.changes, "line end");
  const bool may_show_more = !fixed.changes.empty();
  std::vector<std::string> joined(keys.size());
  for (std::size_t key = 0; key < keys.size(); ++key) {
    for (const Shown& shown : after[key]) joined[key] += shown.text;
  }
  for (std::size_t key = 0; key < keys.size(); ++key) {
    std::size_t next = 0;  // in after[key]
    for (const Shown& record : before[key]) {
      // A key inside another record's text is a trap that --fix takes out.
      if (!record.first_on_line) continue;
      const auto found = std::find_if(after[key].begin() + static_cast<std::ptrdiff_t>(next), after[key].end(),
                                      [&record](const Shown& shown) {
                                        // A text cut at the limit may show more once its blanks are
                                        // written as one.
                                        // (Cut inside a no-break space, it keeps its first byte only.)
                                        std::string_view cut = record.text;
                                        if (cut.ends_with('\xC2')) cut.remove_suffix(1);
                                        return shown.text == record.text ||
                                               (record.cut && std::string_view(shown.text).starts_with(cut));
                                      });
      if (found != after[key].end()) {
        next = static_cast<std::size_t>(found - after[key].begin()) + 1;
        continue;
      }
      if (lines_ended) {
        const auto cut = std::find_if(after[key].begin() + static_cast<std::ptrdiff_t>(next), after[key].end(),
                                      [&record](const Shown& shown) { return record.text.starts_with(shown.text); });
        if (cut != after[key].end()) {
          next = static_cast<std::size_t>(cut - after[key].begin()) + 1;
          continue;
        }
      }
      // Else its words must all be there still, in the records its text
      // went into.
      // (A text cut inside a no-break space keeps its first byte only.)
      std::string words = WordsOf(record.text);
      if (words.ends_with('\xC2')) words.pop_back();
      if (!rewritten || WordsOf(joined[key]).find(words) == std::string::npos) {
        return "key " + keys[key].key + ": the record \"" + record.text + "\" no longer shows as it did";
      }
    }
    if (after[key].size() > before[key].size() && !may_show_more) return "key " + keys[key].key + ": records show that no change speaks of";
  }
  return {};
}

}  // namespace yestral::fix_properties
