// The reader of vCard files (3.0 and 4.0): the birthdays of the contacts.
#include <algorithm>

#include "import.h"

// A vCard file holds cards of content lines, NAME;PARAMETERS:VALUE:
//
//   BEGIN:VCARD
//   VERSION:4.0
//   FN:Ada Lovelace            the formatted name, the record's text
//   N:Lovelace;Ada;;;          family;given;...: "Ada Lovelace" without FN
//   BDAY:1815-12-10            also 18151210, --1210, --12-10, a time part
//                              after "T" ignored, parameters such as
//                              VALUE=date allowed
//   END:VCARD
//
// A line that begins with a space or a tab continues the line before it
// (folding, RFC 6350 3.2). A name written ENCODING=QUOTED-PRINTABLE (vCard
// 2.1, and Outlook's 3.0) is decoded from its CHARSET (UTF-8 if none), and
// a "=" at the end of its line joins the next line to it (a soft break).
// A birthday with Apple's X-APPLE-OMIT-YEAR=1604 has no year when its year
// is that placeholder, as "--0315" of vCard 4.0 has none; nor has one with a
// year up to 1604 (0000 from other programs), which stands for none too. A file without
// BEGIN:VCARD is not a vCard file. Names of properties are read in any letter case
// and may carry a group ("item1.BDAY"). In values a backslash escapes the
// byte after it (\, for a comma, \; for a semicolon, \\ for itself), and \n or
// \N is a line break, which a record holds as a space.
//
// A card with a birthday becomes a birthday record on that date, its text the
// name followed by " (YEAR)" when the birthday has a year. A card without a
// birthday is passed over in silence; a birthday that cannot be read, or a
// card with a birthday but no name, is skipped with a note.

namespace yestral::import {
namespace {

struct ContentLine {
  std::string name;    // upper case, without its group
  std::string params;  // upper case, as written: ";ENCODING=QUOTED-PRINTABLE;CHARSET=UTF-8"
  std::string value;   // as written, escapes still in it
  int line = 0;        // where it begins
};

// Whether the head of a content line (before its colon) names quoted-printable.
bool IsQuotedPrintable(std::string_view head) {
  std::string upper(head);
  std::ranges::transform(upper, upper.begin(),
                         [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
  return upper.find("QUOTED-PRINTABLE") != std::string::npos;
}

std::string Upper(std::string_view text) {
  std::string out(text);
  std::ranges::transform(out, out.begin(),
                         [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
  return out;
}

// The content lines of a file, unfolded.
std::vector<ContentLine> ContentLines(std::string_view bytes) {
  std::vector<ContentLine> lines;
  std::string logical;
  int start = 0;
  const auto finish = [&] {
    if (logical.empty()) return;
    const std::size_t colon = logical.find(':');
    if (colon != std::string::npos) {
      std::string_view head = std::string_view(logical).substr(0, colon);
      const std::size_t semicolon = std::min(head.find(';'), head.size());
      const std::string params = Upper(head.substr(semicolon));
      head = head.substr(0, semicolon);
      const std::size_t dot = head.rfind('.');
      if (dot != std::string_view::npos) head.remove_prefix(dot + 1);
      lines.push_back(
          {.name = Upper(Trimmed(head)), .params = params, .value = logical.substr(colon + 1), .line = start});
    }
    logical.clear();
  };
  for (LineReader reader(bytes); reader.Next();) {
    const std::string_view line = reader.line();
    // A quoted-printable value that ends in "=" goes on in the next line
    // (a soft line break of vCard 2.1), indented or not.
    const std::size_t colon = logical.find(':');
    if (!logical.empty() && logical.ends_with('=') && colon != std::string::npos && colon + 1 < logical.size() &&
        IsQuotedPrintable(std::string_view(logical).substr(0, colon))) {
      logical.pop_back();
      logical += Trimmed(line);
      continue;
    }
    if (!line.empty() && (line.front() == ' ' || line.front() == '\t')) {
      logical += line.substr(1);
      continue;
    }
    finish();
    logical = line;
    start = reader.number();
  }
  finish();
  return lines;
}

// The value's escapes read; with `separator` the value is cut there (at an
// unescaped separator) into components.
std::vector<std::string> Unescaped(std::string_view value, char separator) {
  std::vector<std::string> parts(1);
  for (std::size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    if (c == '\\' && i + 1 < value.size()) {
      const char next = value[++i];
      parts.back() += (next == 'n' || next == 'N') ? ' ' : next;
    } else if (c == separator) {
      parts.emplace_back();
    } else {
      parts.back() += c;
    }
  }
  return parts;
}

// Joins the non-empty words with single spaces.
std::string JoinedWords(const std::vector<std::string>& words) {
  std::string out;
  for (const std::string& word : words) {
    const std::string_view trimmed = Trimmed(word);
    if (trimmed.empty()) continue;
    if (!out.empty()) out += ' ';
    out += trimmed;
  }
  return out;
}

// "Given Family" from the components of N; comma lists within one are joined by spaces.
std::string NameFromParts(std::string_view value) {
  const std::vector<std::string> parts = Unescaped(value, ';');
  std::vector<std::string> words;
  for (std::size_t index : {std::size_t{1}, std::size_t{0}}) {
    if (index < parts.size()) words.push_back(JoinedWords(Unescaped(parts[index], ',')));
  }
  return JoinedWords(words);
}

struct Birthday {
  int month = 0;
  int day = 0;
  std::string year;  // empty when not given
};

bool AllDigits(std::string_view text) {
  return !text.empty() && std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

int TwoDigits(std::string_view text) { return (text[0] - '0') * 10 + (text[1] - '0'); }

// "MMDD" or "MM-DD" as month and day of a leap year.
bool ReadMonthDay(std::string_view text, Birthday& birthday) {
  std::string digits;
  if (text.size() == 5 && text[2] == '-') {
    digits = std::string(text.substr(0, 2)) + std::string(text.substr(3));
  } else if (text.size() == 4) {
    digits = text;
  }
  if (digits.size() != 4 || !AllDigits(digits)) return false;
  birthday.month = TwoDigits(digits);
  birthday.day = TwoDigits(std::string_view(digits).substr(2));
  return birthday.month >= 1 && birthday.month <= 12 && birthday.day >= 1 &&
         birthday.day <= daydata::DaysInMonth(birthday.month);
}

std::optional<Birthday> ParseBirthday(std::string_view value) {
  value = Trimmed(value);
  value = value.substr(0, value.find_first_of("Tt"));
  Birthday birthday;
  if (value.starts_with("--")) {
    value.remove_prefix(2);
  } else if (value.size() >= 8 && AllDigits(value.substr(0, 4))) {
    birthday.year = value.substr(0, 4);
    value.remove_prefix(4);
    // 1985-06-07 has its dashes in both places, 19850607 in neither.
    if (value.starts_with('-')) {
      if (value.size() != 6 || value[3] != '-') return std::nullopt;
      value.remove_prefix(1);
    } else if (value.size() != 4) {
      return std::nullopt;
    }
  } else {
    return std::nullopt;
  }
  if (!ReadMonthDay(value, birthday)) return std::nullopt;
  // 29 February only in a leap year, where a year is given.
  if (!birthday.year.empty() && birthday.month == 2 && birthday.day == 29) {
    const int year = std::stoi(birthday.year);
    if (year % 4 != 0 || (year % 100 == 0 && year % 400 != 0)) return std::nullopt;
  }
  return birthday;
}

// The value of a quoted-printable line ("=C3=A9"), in UTF-8 from its
// CHARSET (UTF-8 when it names none); nothing when its bytes are no text
// in that charset.
std::optional<std::string> DecodedQuotedPrintable(const ContentLine& line) {
  std::string bytes;
  const std::string_view value = line.value;
  const auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '=' && i + 2 < value.size() && hex(value[i + 1]) >= 0 && hex(value[i + 2]) >= 0) {
      bytes += static_cast<char>(hex(value[i + 1]) * 16 + hex(value[i + 2]));
      i += 2;
    } else {
      bytes += value[i];
    }
  }
  std::string charset = "UTF-8";
  const std::size_t at = line.params.find("CHARSET=");
  if (at != std::string::npos) {
    const std::string_view rest = std::string_view(line.params).substr(at + 8);
    charset = rest.substr(0, rest.find(';'));
  }
  platform::ConvertedText text = platform::ConvertText(bytes, charset, "UTF-8");
  if (text.outcome != platform::ConversionOutcome::kConverted) return std::nullopt;
  return std::move(text.text);
}

// The value as text: quoted-printable decoded, escapes still in it.
std::optional<std::string> ValueOf(const ContentLine& line) {
  if (IsQuotedPrintable(line.params)) return DecodedQuotedPrintable(line);
  return line.value;
}

struct Card {
  std::string formatted_name;
  std::string name_from_parts;
  std::optional<ContentLine> birthday;
};

// The card's birthday record, or nothing and the note that says why; nothing
// alone for a card without a birthday.
std::optional<SourceRecord> BirthdayRecord(const Card& card, const std::string& file, std::optional<Note>& skipped) {
  if (!card.birthday) return std::nullopt;
  const Origin origin{.file = file, .line = card.birthday->line};
  std::optional<Birthday> birthday = ParseBirthday(card.birthday->value);
  // Apple writes a birthday without a year with a placeholder year, named
  // by X-APPLE-OMIT-YEAR; that year is no birth year.
  const std::size_t omit = card.birthday->params.find("X-APPLE-OMIT-YEAR=");
  if (birthday && omit != std::string::npos) {
    const std::string_view placeholder = std::string_view(card.birthday->params).substr(omit + 18, 4);
    if (placeholder == birthday->year) birthday->year.clear();
  }
  if (birthday && !birthday->year.empty() && std::stoi(birthday->year) <= kLastPlaceholderYear) birthday->year.clear();
  if (!birthday) {
    skipped =
        Note{.origin = origin, .message = "skipped: a birthday that cannot be read: \"" + card.birthday->value + "\""};
    return std::nullopt;
  }
  std::string text = card.formatted_name.empty() ? card.name_from_parts : card.formatted_name;
  if (text.empty()) {
    skipped = Note{.origin = origin, .message = "skipped: a birthday without a name"};
    return std::nullopt;
  }
  if (!birthday->year.empty()) text += " (" + birthday->year + ")";
  return SourceRecord{.kind = daydata::KeyKind::kBirthday,
                      .month = birthday->month,
                      .day = birthday->day,
                      .text = std::move(text),
                      .origin = origin};
}

}  // namespace

SourceReading ReadVcards(std::string_view bytes, const std::string& file) {
  SourceReading reading;
  std::optional<Card> card;
  std::size_t cards = 0;
  for (const ContentLine& line : ContentLines(bytes)) {
    const std::string value = Upper(Trimmed(line.value));
    if (line.name == "BEGIN" && value == "VCARD") {
      card = Card{};
      ++cards;
    } else if (line.name == "END" && value == "VCARD") {
      std::optional<Note> skipped;
      if (card) {
        if (std::optional<SourceRecord> record = BirthdayRecord(*card, file, skipped)) {
          reading.records.push_back(std::move(*record));
        }
      }
      if (skipped) reading.skipped.push_back(std::move(*skipped));
      card.reset();
    } else if (card && (line.name == "FN" || line.name == "N")) {
      const std::optional<std::string> text = ValueOf(line);
      if (!text) {
        reading.skipped.push_back({.origin = {.file = file, .line = line.line},
                                   .message = "skipped: a name whose bytes are no text in its charset",
                                   .kind = {}});
        continue;
      }
      if (line.name == "FN") {
        card->formatted_name = JoinedWords(Unescaped(*text, '\0'));
      } else {
        card->name_from_parts = NameFromParts(*text);
      }
    } else if (card && line.name == "BDAY" && !card->birthday) {
      card->birthday = line;
    }
  }
  if (cards == 0) {
    reading.unread.push_back(file + ": not a vCard file (no BEGIN:VCARD)");
  } else if (reading.records.empty() && reading.skipped.empty() && !(card && card->birthday)) {
    // Nothing to take and nothing left out: no one's birthday is in it.
    reading.unread.push_back(file + ": no birthdays to import: " +
                             (cards == 1 ? std::string("its one contact has no BDAY")
                                         : "none of its " + std::to_string(cards) + " contacts has a BDAY"));
  }
  if (card && card->birthday) {
    reading.skipped.push_back({.origin = {.file = file, .line = card->birthday->line},
                               .message = "skipped: the card of this birthday has no END:VCARD"});
  }
  return reading;
}

}  // namespace yestral::import
