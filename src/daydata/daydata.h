// Day data: from a date to the data file names and the day keys, and the scan
// that finds the day's records in a data file.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dos_text.h"
#include "platform/platform.h"

namespace yestral::daydata {

// --- Names -------------------------------------------------------------------

// Days in `month` (1 to 12) of a leap year: the dates a bulletin can have.
int DaysInMonth(int month);

// "yest.jan" to "yest.dec" for months 1 to 12.
std::string_view DayFileBaseName(int month);
inline constexpr std::string_view kWitticismFileBaseName = "wit.wit";

// The two kinds of data file: the day files of the months, and wit.wit.
enum class DataFileKind { kDay, kWitticism };

// What a file is for: its kind and, for a day file, its month (none when the
// name does not tell; then every day from 1 to 31 is read).
struct DataFileRole {
  DataFileKind kind = DataFileKind::kDay;
  std::optional<int> month;
};

// One file of a data set: prefix and base name, and its role.
struct DataFileName {
  std::string name;
  DataFileRole role;
};

// The data set's files, the twelve day files from January, then wit.wit.
inline constexpr std::size_t kDataFileCount = 13;
inline constexpr std::size_t kWitticismFileIndex = 12;
using DataFileNames = std::array<DataFileName, kDataFileCount>;

// The data files under `prefix`, named as the run forms their names (the
// prefix in front of the base name), with their roles.
DataFileNames DataFilesUnder(std::string_view prefix);

// The role a base name stands for: yest.jan to yest.dec and wit.wit, in any
// letter case, as the run finds them. Nothing for any other name.
std::optional<DataFileRole> RoleFromName(std::string_view file_name);

// --- Keys --------------------------------------------------------------------

// The digit characters of the two-digit day and month.
struct KeyDigits {
  char e = '0';  // day, units
  char f = '0';  // day, tens
  char g = '0';  // month, tens
  char h = '0';  // month, units
};
// A day or a month split as its key digits show it: 30 is 3 and 0, 7 is 0
// and 7.
struct TensAndUnits {
  int tens = 0;
  int units = 0;
};
TensAndUnits SplitTens(int value);
// The digit characters of a split day and month.
KeyDigits KeyDigitsFrom(TensAndUnits day, TensAndUnits month);
// The same from the whole day (1 to 31) and month (1 to 12).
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

// The largest data file a tool reads: it holds the file whole, and a check
// little beyond its bytes.
inline constexpr std::size_t kDataFileSizeLimit = std::size_t{1} << 30;
inline constexpr char kEndWordInitial = 'z';

// The bytes that separate words: space, tab, LF, VT, FF and CR. Bytes from
// 0x80 up are not among them.
constexpr bool IsWordSpace(char byte) { return byte == ' ' || (byte >= '\t' && byte <= '\r'); }
// The end of the word that goes on at `at`: the next byte that separates
// words (IsWordSpace), or the end of `bytes`.
std::size_t WordEnd(std::string_view bytes, std::size_t at);

// Words are compared, and texts shown, up to their first NUL byte: what the
// scan and the bulletin take of `bytes`.
std::string_view UpToNul(std::string_view bytes);
// Whether a NUL byte cuts `bytes` short for the scan and the bulletin.
bool HoldsNul(std::string_view bytes);

enum class ScanEnd { kEndWord, kEndOfFile };

// This is the run's scan for one key, built for speed; file_scan.h reads a
// whole file for every key at once, with positions, for the tools, and the
// two are tested and fuzzed against each other.
//
// Scans `input` from where it stands for words equal to `key` (not empty, no
// whitespace, no NUL) and calls `on_match` with each record's text, in file
// order. Stops at the end word, which is left unread (its first byte is the
// next the stream offers), or at the end of the file. `text` is the buffer
// the texts are taken into.
ScanEnd ScanKeyedLines(DosTextStream& input, std::string_view key, std::string& text,
                       const std::function<void(const std::string&)>& on_match);

// The word starts of one chunk that may begin a record of any of a family of
// keys of three bytes or more that differ only in their initial (the event
// and birthday keys of a date), or that begin the end word: found in one
// pass, for the scans of all those keys to share.
class SharedWordStarts {
 public:
  // `keys` (one or two) all of one length (at least 3) and alike after their
  // initials.
  explicit SharedWordStarts(std::span<const std::string_view> keys);

  // Reads the next chunk of `input` and finds them in it, in the same pass
  // over the bytes that looks for what the DOS text rules change, so that
  // the rules cost a pass of their own only where they change something.
  // Returns the chunk, as LookKeepingLineEndCrs would; empty at the end of
  // the file.
  std::span<const char> FindInNextChunk(DosTextStream& input);
  // The same for `bytes`, the next bytes of a file read in a buffer of the
  // caller's: the rules are applied to them in place where they change
  // something. Returns what is left of them; `ends_file` tells a Ctrl-Z.
  std::span<const char> FindInChunk(std::span<char> bytes, bool& ends_file);
  [[nodiscard]] std::span<const char> Chunk() const { return chunk_; }
  // Where the words of `key`'s initial and the end words are, from the start
  // of the chunk, in order.
  [[nodiscard]] const std::vector<std::uint32_t>& OffsetsFor(std::string_view key) const;
  [[nodiscard]] bool Serves(std::string_view key) const;
  // How many words of the chunk it found, for all the keys (an end word
  // counts once for each): no scan of them matches more records there.
  [[nodiscard]] std::size_t WordsFound() const;

 private:
  // Finds them in `bytes` (its first byte, whose byte before is unknown,
  // left out); true when the DOS text rules change some byte.
  bool Search(std::span<const char> bytes);

  std::string initials_;
  std::string tail_;  // the bytes after the initial, alike in every key
  std::span<const char> chunk_;
  std::vector<std::vector<std::uint32_t>> offsets_;  // one list for each initial
};

// The same scan, handed the bytes of a stream a chunk at a time as
// LookKeepingLineEndCrs offers them (a CR only directly before an LF of the
// same chunk), so that one read of a file can serve several scans.
class KeyedLineScanner {
 public:
  // `key` as for ScanKeyedLines; `text` is the buffer the texts are taken
  // into, and must outlive the scanner.
  KeyedLineScanner(std::string_view key, std::string& text, std::function<void(const std::string&)> on_match);

  // Scans the next bytes of the file and returns how many it took: all of
  // them, unless the end word begins among them, which is not taken. Once
  // the end word is found, nothing more is taken.
  std::size_t Feed(std::span<const char> bytes);
  // The same, with the word starts of these bytes found already (for this
  // scan's key among others).
  std::size_t Feed(std::span<const char> bytes, const SharedWordStarts& starts);
  // The end of the file: a record whose text was still being read is given
  // as it stands.
  void Finish();
  [[nodiscard]] bool FoundEndWord() const { return phase_ == Phase::kEnded; }

 private:
  enum class Phase {
    kSearching,     // between records
    kComparing,     // in a word that began with the key's initial
    kSkippingWord,  // the key matched up to a NUL: the rest of its word is passed over
    kTakingText,    // in the text of a record
    kEnded,         // the end word was found
  };
  const char* Search(const char* at, const char* end);
  const char* NextWordThatMatters(const char* at, const char* end, bool at_starts_word);
  const char* Compare(const char* at, const char* end);
  const char* TakeText(const char* at, const char* end);
  void Match();

  std::string key_;
  std::string& text_;
  std::function<void(const std::string&)> on_match_;
  Phase phase_ = Phase::kSearching;
  // Whether the next byte begins a word if it is not whitespace: true at the
  // start, after whitespace, and after a taken text, even one cut at the
  // limit in the middle of a word.
  bool next_starts_word_ = true;
  std::size_t compared_ = 0;  // bytes of the key matched, while comparing
  // The shared word starts of the bytes being fed, and the next to look at.
  const SharedWordStarts* starts_ = nullptr;
  std::size_t next_start_ = 0;
};

// --- Record writer -----------------------------------------------------------
//
// The inverse of the scan: the lines that the scan reads back as a given
// text, for the key's date and for no other.
//   - A line is the key, one space, a piece of the text and the line end. A
//     piece holds at most kPieceLimit bytes, so that with its separator the
//     scan takes all of it.
//   - A longer text is wrapped at whitespace into several records with the
//     same key, in order; a word longer than a piece is cut, in UTF-8 never
//     inside a character's bytes. Every record after the first is marked as
//     a continuation (see ContinuationOf), so that the bulletin shows it as
//     a hanging indent and the tools know where the entry ends, and whether
//     a space stood there.
//   - A word that would act on its own in another date's scan (see
//     NeedsJoining) is joined to the word before it by a no-break space, which
//     takes the place of the space between them (or follows a tab); one that
//     begins a piece gets a no-break space in front. A key word that the next
//     word is joined to is part of a longer word already, and stays as it is:
//     "the S12 zoo" becomes "the S12<no-break space>zoo".
//   - A long word joined by no-break spaces is cut before one of them where
//     it can be, so that the rest keeps its no-break space in front.
//   - Control bytes other than tab become spaces; whitespace at either end is
//     dropped; tabs and runs of spaces inside a piece stay as they are.
//   - With a width in columns, every piece also fits the bulletin line it
//     makes: the key's indent (BulletinIndent), the separating space and the
//     piece, counted as a terminal counts them (wide characters two columns,
//     combining marks none, tab stops every 8 columns). A cut word is never
//     cut between a character and the combining marks after it.

// The most bytes of a piece, after its separating space.
inline constexpr std::size_t kPieceLimit = kTextLimit - 1;

// A record that goes on with the entry of the record on the line before it
// is marked by more than the one separating space before its piece: two
// more where the entry goes on after a space, three more where the record
// before ended inside a word that it cut. The bulletin shows either as a
// hanging indent; a text after a tab or a single space begins an entry of
// its own, as every record written before the mark did.
inline constexpr std::string_view kContinuationIndent = "  ";
inline constexpr std::string_view kCutWordIndent = "   ";

enum class Continuation {
  kNone,        // the record begins an entry
  kAfterSpace,  // the entry goes on after a space
  kInWord,      // the entry goes on inside the word the record before ended with
};

// What a record's taken text (separator included) marks it as.
constexpr Continuation ContinuationOf(std::string_view text) {
  if (!text.starts_with("  ")) return Continuation::kNone;
  return text.starts_with("    ") ? Continuation::kInWord : Continuation::kAfterSpace;
}

// The columns of a terminal line, which every line of a bulletin fits.
inline constexpr std::size_t kBulletinColumns = 80;

// The columns in front of a record's text (its separating space) in the
// bulletin: 3 for a witticism (a W key), 7 for an event or a birthday.
std::size_t BulletinIndent(std::string_view key);

// Whether `word` ends the scan: it begins with "z".
bool IsEndWord(std::string_view word);

// Whether some date's scan looks for `word`: S01 to S31, B01 to B31, and W
// with a month and a day that month can have (W0229 included).
bool IsDateKey(std::string_view word);

// Whether `word`, standing as a word of a line, ends the scan or starts a
// record of its own in some date's scan: it begins with "z", or up to its
// first NUL byte it is a date key.
bool NeedsJoining(std::string_view word);

// The character set a data file is written in: UTF-8, or a one-byte DOS
// code page, CP437 or Latin-1. It decides how a joining no-break space is
// written: C2 A0, FF or A0.
enum class Encoding { kUtf8, kCp437, kLatin1 };

// "\xC2\xA0", "\xFF" or "\xA0".
std::string_view NoBreakSpaceBytes(Encoding encoding);
// Its name as iconv knows it: "UTF-8", "CP437" or "ISO-8859-1".
std::string_view CharsetName(Encoding encoding);
// `text`, cut at some byte (as the scan cuts a text at kTextLimit), less the
// first bytes of a UTF-8 character that the cut split; as it is in a
// one-byte encoding.
std::string_view WithoutSplitCharacter(std::string_view text, Encoding encoding);
// The spellings the tools take for each encoding, by the names people
// write for them (utf8 or utf-8, latin1 or iso-8859-1, cp437 or ibm437), for
// a command line's choice; and the encoding of the choice-th.
std::vector<std::vector<std::string>> EncodingNames();
Encoding EncodingOfChoice(std::size_t choice);

struct RecordWriteOptions {
  std::string_view line_end = "\n";  // "\r\n" for a file with DOS line ends
  // Also the file's encoding: with a one-byte no-break space every byte is a
  // character of its own, and a long word may be cut anywhere.
  Encoding no_break_space = Encoding::kUtf8;
  // The most columns of the bulletin line of each piece (kBulletinColumns);
  // 0: only the bytes count.
  std::size_t columns = 0;
  // false: continuation records without their mark, as versions before the
  // mark wrote them (for recognising what those versions imported).
  bool mark_continuations = true;
};

// What the writer had to change to make the text come back whole.
struct RecordChanges {
  bool wrapped = false;   // split into several records
  bool joined = false;    // a z-word or a key word joined by a no-break space
  bool replaced = false;  // control bytes written as spaces
  bool cut = false;       // a word too long for a line cut
  bool trimmed = false;   // whitespace or control bytes dropped from either end
  bool operator==(const RecordChanges&) const = default;
};

struct WrittenRecords {
  std::string lines;                // each a key, a space and a piece, ended by line_end
  // The texts the scan takes, each with its leading space; all but the
  // first with kContinuationIndent or kCutWordIndent after it.
  std::vector<std::string> pieces;
  RecordChanges changes;
};

// The record or records, all with `key` (a word, no whitespace), that show
// `text` on the key's date. An empty text (after dropping leading and
// trailing whitespace) writes nothing.
WrittenRecords WriteRecord(std::string_view key, std::string_view text, const RecordWriteOptions& options = {});

}  // namespace yestral::daydata
