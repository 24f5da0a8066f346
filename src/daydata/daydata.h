// Day data: from a date to the data file names and the day keys, and the scan
// that finds the day's records in a data file.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace yestral::daydata {

// --- Names -------------------------------------------------------------------

// "yest.jan" to "yest.dec" for months 1 to 12.
std::string_view DayFileBaseName(int month);
inline constexpr std::string_view kWitticismFileBaseName = "wit.wit";

// --- Keys --------------------------------------------------------------------

// The digit characters of the two-digit day and month.
struct KeyDigits {
  char e = '0';  // day, units
  char f = '0';  // day, tens
  char g = '0';  // month, tens
  char h = '0';  // month, units
};
KeyDigits FormKeyDigits(int day, int month);

enum class KeyKind { kEvent, kBirthday, kWitticism };

// "S" day for an event, "B" day for a birthday, "W" month day for a witticism:
// S07, B07 and W0607 on 7 June.
std::string FormKey(KeyKind kind, const KeyDigits& digits);

// --- Keyed line scan -----------------------------------------------------------
//
// A data file holds one record per line: a key word, a separator (normally one
// space) and the record's text up to the end of the line. The file is read as
// words (runs of bytes other than space, tab, LF, VT, FF and CR), not lines:
//   - a word equal to the key matches wherever it stands, even inside another
//     record's text; the rest of its line, from the byte after the word, is
//     the text, of which at most kTextLimit bytes are taken;
//   - a text cut at the limit leaves the rest of its line to be read as words,
//     so a key or an end word there still counts;
//   - a word whose first byte is "z" is the end word and ends the scan, again
//     wherever it stands, so "zebra" in another day's text hides every record
//     after it;
//   - words are compared up to their first NUL byte: "S07" then NUL matches;
//   - case counts and the key must stand alone: "s07" and "S07," never match.
// The scan keeps a fixed amount of state whatever the length of a word.

inline constexpr std::size_t kTextLimit = 79;
inline constexpr char kEndWordInitial = 'z';

// The bytes that separate words: space, tab, LF, VT, FF and CR. Bytes from
// 0x80 up are not among them.
constexpr bool IsWordSpace(char byte) { return byte == ' ' || (byte >= '\t' && byte <= '\r'); }

enum class ScanEnd { kEndWord, kEndOfFile };

// Scans `input` from where it stands for words equal to `key` (not empty, no
// whitespace, no NUL) and calls `on_match` with each record's text, in file
// order. Stops at the end word, which stays the last byte read, or at the end
// of the file. `text` is the buffer the texts are taken into.
ScanEnd ScanKeyedLines(platform::InputStream& input, std::string_view key, std::string& text,
                       const std::function<void(const std::string&)>& on_match);

}  // namespace yestral::daydata
