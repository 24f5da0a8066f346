// The positional scan: one walk over a data file that tells, line by line,
// what every date's keyed line scan sees there, with offsets into the file's
// own bytes, read by the DOS text rules of dos_text.h. The checker, --fix,
// the year at a glance, the importer and the exporter read a file's records
// through it, and take each key's kind and date from its ScanKeys; the run's
// scans (ScanKeyedLines, and KeyedLineScanner for the events and birthdays
// read together) give the same matches, faster, and the differential tests
// and the fuzz targets hold them to it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "daydata.h"

namespace yestral::daydata {

// --- What a word is to the scan ------------------------------------------------

enum class WordShape {
  kNone,        // any other word
  kEndWord,     // begins with "z": ends the scan
  kKey,         // a key letter (either case) and the digits its kind has
  kDigitCount,  // "S7", "W607": an upper-case key letter with too few or too many digits
};

// What stands right after a key's digits in its word.
enum class KeyTail {
  kNone,         // nothing: the word is the key
  kPunctuation,  // one of , : ; - . and nothing else
  kGlued,        // other bytes that are not letters or digits
  kRunIn,        // a letter: "S02Gandhi"
};

struct WordReading {
  WordShape shape = WordShape::kNone;
  KeyKind kind = KeyKind::kEvent;  // kKey, kDigitCount: by its letter
  char letter = 0;                 // kKey: S, B or W, in upper case
  std::string_view digits;         // kKey: its digits, a view into the word
  bool lower_case = false;         // kKey: its letter written in lower case
  KeyTail tail = KeyTail::kNone;   // kKey
  std::size_t key_size = 0;        // kKey: the bytes of its letter and digits

  // kKey: the letter in upper case and the digits.
  [[nodiscard]] std::string Key() const { return letter + std::string(digits); }
  // kKey: the month its digits name (0 for S and B) and the day.
  [[nodiscard]] int Month() const;
  [[nodiscard]] int Day() const;
  // A word that the scan for Key() matches: written exactly as the key.
  [[nodiscard]] bool IsExactKey() const {
    return shape == WordShape::kKey && !lower_case && tail == KeyTail::kNone;
  }
};

// The one reading of a word, as the scan compares it (up to its first NUL
// byte; the end word's "z" counts before that). Every tool that asks what a
// word is asks this.
WordReading ParseWord(std::string_view word);

// --- The keys some date scans a file for --------------------------------------------

struct DateKey {
  std::string key;
  KeyKind kind = KeyKind::kEvent;
  int month = 0;  // 0 for a day file's keys
  int day = 0;
};

// The keys of a file of `kind`, numbered from 0: for a day file S and B for
// every day of `month` (1 to 31 when not known), for wit.wit W for every date
// of a leap year.
class ScanKeys {
 public:
  explicit ScanKeys(DataFileKind kind, std::optional<int> month = std::nullopt);
  [[nodiscard]] std::size_t size() const { return keys_.size(); }
  [[nodiscard]] const DateKey& operator[](std::size_t i) const { return keys_[i]; }
  [[nodiscard]] DataFileKind kind() const { return kind_; }
  // The number of the key that `word` is to the scan, or nothing.
  [[nodiscard]] std::optional<std::size_t> Find(std::string_view word) const;
  [[nodiscard]] std::optional<std::size_t> Find(const WordReading& word) const;
  // The number of the key a word of the shape kKey is meant as, whatever
  // the case of its letter and whatever follows its digits.
  [[nodiscard]] std::optional<std::size_t> FindMeant(const WordReading& word) const;
  // The dates a file of this kind has: days for a day file, dates for wit.wit.
  [[nodiscard]] std::size_t DatesInFile() const;

 private:
  static std::size_t SlotOf(const WordReading& word);

  DataFileKind kind_;
  std::vector<DateKey> keys_;
  std::vector<int> number_;  // by letter and digits, the key's number or -1
};

// --- A file's bytes as the scan reads them ------------------------------------------

inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The bytes of a file with every CR dropped, as the scan reads them, and the
// way between those and the original bytes. An index is a place in all();
// an offset a place in raw(). Where there are CRs, all() is a copy: made at
// once, or (kOnDemand) only when asked for, so that a scan of a large file
// holds no second copy of it.
class DataFileText {
 public:
  enum class Copy { kWhole, kOnDemand };
  explicit DataFileText(std::string_view raw, Copy copy = Copy::kWhole);
  DataFileText(const DataFileText&) = delete;
  DataFileText& operator=(const DataFileText&) = delete;

  [[nodiscard]] std::string_view raw() const { return raw_; }
  // Everything the author wrote, CRs dropped; a Ctrl-Z is kept as a byte.
  [[nodiscard]] std::string_view all() const;
  [[nodiscard]] std::size_t size() const { return size_; }
  // What the scan reads: up to the first Ctrl-Z.
  [[nodiscard]] std::string_view seen() const { return all().substr(0, seen_size_); }
  [[nodiscard]] std::size_t seen_size() const { return seen_size_; }
  // The index of the first Ctrl-Z.
  [[nodiscard]] std::optional<std::size_t> ctrl_z() const { return ctrl_z_; }
  // Whether some CR is followed by a byte other than CR and LF: it ends no
  // line, and the scan joins what stands around it.
  [[nodiscard]] bool lone_crs() const { return lone_crs_; }
  // Whether the file's own line ends are CRs alone: it has CRs that no line
  // feed follows, and no line feed but perhaps its last byte.
  [[nodiscard]] bool ends_lines_with_crs() const { return ends_lines_with_crs_; }

  // The CRs, in file order: how many, and where CR number `i` stands.
  [[nodiscard]] std::size_t crs() const { return kept_before_cr_.size(); }
  [[nodiscard]] std::size_t CrOffset(std::size_t i) const { return kept_before_cr_[i] + i; }

  // The offset of the byte at `index` (size(): the end of the file); CRs
  // right before it are passed over.
  [[nodiscard]] std::size_t Offset(std::size_t index) const;
  // The index of the first byte at or after `offset` that is not a CR.
  [[nodiscard]] std::size_t Index(std::size_t offset) const;
  // The bytes from `begin` to `end` (offsets), as the scan reads them. When
  // they hold a CR and all() is not made, the view is into a buffer that the
  // next call reuses.
  [[nodiscard]] std::string_view Bytes(std::size_t begin, std::size_t end) const;
  // The word at `offset` (before the first Ctrl-Z) as the scan reads it: CRs
  // dropped, up to whitespace or the Ctrl-Z.
  [[nodiscard]] std::string Word(std::size_t offset) const;

  // Line and column from 1 of each of `offsets`, counted in the original
  // bytes (CRs included), in the order given; one pass over the file.
  struct Position {
    std::size_t line = 1;
    std::size_t column = 1;
  };
  [[nodiscard]] std::vector<Position> Locate(const std::vector<std::size_t>& offsets) const;

 private:
  void MakeCopy() const;
  template <typename Before>
  std::size_t CountCrs(Before before) const;

  std::string_view raw_;
  mutable std::string without_crs_;
  mutable std::string_view all_;
  mutable bool all_made_ = false;
  mutable std::string piece_;                  // Bytes() of a range with CRs, without all()
  std::size_t size_ = 0;
  std::vector<std::uint32_t> kept_before_cr_;  // for each CR, the bytes of all() before it
  mutable std::size_t cr_hint_ = 0;            // where the last count ended
  std::optional<std::size_t> ctrl_z_;
  std::size_t ctrl_z_offset_ = 0;              // where it stands in raw()
  std::size_t seen_size_ = 0;
  bool lone_crs_ = false;
  bool ends_lines_with_crs_ = false;
};

// The two line ends a data file may have; a record writer follows the
// file's own.
inline constexpr std::string_view kCrLf = "\r\n";
inline constexpr std::string_view kLineFeed = "\n";

// Whether `raw` holds a CR that a byte other than CR and LF follows.
bool HasLoneCrs(std::string_view raw);
// Whether some line of `raw` ends with CR LF.
bool HasCrLfLineEnds(std::string_view raw);
// The line end of the records written into the data file `raw`, one rule for
// --fix, the importer and setup: CR LF where some line ends with CR LF (as
// every line does once --fix has mended a file of mixed line ends) or where
// the lines end with CRs alone (which --fix makes CR LF); LF where they end
// with LF alone. Nothing when no line ends at all: then the writer chooses,
// as for a new file.
std::optional<std::string_view> LineEndOf(std::string_view raw);

// The bytes at the start of a word that show as nothing, or as a space, but
// are part of the word to the scan: UTF-8 byte order marks and no-break
// spaces (UTF-8 and Latin-1). How many there are.
std::size_t InvisiblePrefixSize(std::string_view word);
// The byte order marks alone at the start of `bytes`: how many bytes they take.
std::size_t ByteOrderMarksSize(std::string_view bytes);

// --- Lines and what every scan sees on them -------------------------------------------
//
// Every offset below is an offset into the file's original bytes.

// A match of the scan for a key: its key word and the text the scan takes.
struct KeyMatch {
  std::size_t key = 0;  // its number in the ScanKeys
  std::size_t word = 0;
  std::size_t word_end = 0;
  std::size_t text_begin = 0;  // the text taken: CRs within these offsets are not part of it
  std::size_t text_end = 0;
  // The text filled all kTextLimit bytes before its line ended: the scan
  // reads the rest of the line, from text_end, as words.
  bool cut = false;
  bool first_on_line = false;  // only whitespace stands before the word on its line
  // A record first on its line may be marked as going on with the entry of
  // the line before (ContinuationOf its text).
  Continuation continuation = Continuation::kNone;
};

// A word that begins with "z" and the scans it ends there: every scan not
// inside a text of its own, or, after a text cut inside a word, the rest of
// that word for the one scan that took it ("Mozart" cut before "zart").
struct EndWordMet {
  std::size_t word = 0;
  std::size_t word_end = 0;
  std::vector<std::size_t> keys;  // their numbers, ascending
};

struct ScannedLine {
  std::size_t number = 1;
  std::size_t begin = 0;
  std::size_t end = 0;          // the line feed, or the end of the file
  std::size_t content_end = 0;  // `end` less the CRs right before it
  // The first word as the scan reads it (CRs inside it dropped, ended by a
  // Ctrl-Z); word == word_end when the line has none.
  std::size_t word = 0;
  std::size_t word_end = 0;
  // Where the author's first word begins: after the byte order marks that
  // begin the file, and after the invisible bytes (see InvisiblePrefixSize)
  // before a word that reads as a key without them; else `word`.
  std::size_t meant_word = 0;
  // The bytes skipped for meant_word are only the byte order marks that
  // begin the file.
  bool meant_after_file_mark = false;
  std::string_view meant_bytes;  // that word as the scan reads it, while the line is handed on
  WordReading meant;             // and what it is
  bool before_ctrl_z = true;     // the line begins before the file's first Ctrl-Z
  bool lone_crs = false;         // a CR stands inside it, not only before its line feed
  std::vector<KeyMatch> matches;       // by their words
  std::vector<EndWordMet> end_words;   // by their words
};

// Whether every scan still running ends at `line`: its first word, as its
// author wrote it, begins with "z", and no scan is inside a text at the
// start of a line (a text never reaches past its line feed).
inline bool EndsEveryScan(const ScannedLine& line) {
  return line.meant.shape == WordShape::kEndWord && line.word == line.meant_word && line.word < line.word_end;
}

// How the scan of a whole file ended.
struct FileScanEnd {
  std::optional<std::size_t> ctrl_z;  // its offset, where the scan reads no further
  std::size_t size = 0;               // the file's size
  // For each key, where its scan ended at an end word; nothing when it ran
  // to the Ctrl-Z or the end of the file.
  std::vector<std::optional<std::size_t>> ended_at;
};

// Walks `text` once and hands `on_line` every line of the file, in order
// (also those after the scans ended, with nothing matched on them), with
// what the scan for each of `keys` sees on it. It reads a line at a time
// and never makes text.all(): its memory is bounded by the longest line.
FileScanEnd ScanFileLines(const DataFileText& text, const ScanKeys& keys,
                          const std::function<void(const ScannedLine&)>& on_line);

// The same walk without the scans: every line of `text` with its first
// word, nothing matched on it, for a pass that looks only at what each line
// begins with. `text` may be a run of whole lines from inside a file; a byte
// order mark is read only `at_file_start`.
void ReadFileLines(const DataFileText& text, bool at_file_start,
                   const std::function<void(const ScannedLine&)>& on_line);

// The text a match takes, as the bulletin shows it: CRs dropped, up to its
// first NUL byte.
std::string_view ShownText(const DataFileText& text, const KeyMatch& match);

// Whether a record's text, were the scan to read it as words, holds one
// that would end the scan or match a key of `keys`.
bool HoldsEndWordOrKey(std::string_view text, const ScanKeys& keys);

// --- CRs that end no line ---------------------------------------------------------------
//
// The run drops every CR, so a CR that no line feed follows joins what
// stands on either side of it. Such a CR is taken as a line end only where
// the run would otherwise glue a record to the one before it: where the
// file's own line ends are CRs, or where the word after it is a key or an
// end word; and never inside a word or a shown text of a file whose lines
// end with line feeds. Anywhere else a line end there would change what
// the bulletin shows.

// A run of CRs inside a line, [begin, after), that no line feed follows.
struct LoneCrRun {
  std::size_t begin = 0;
  std::size_t after = 0;
  bool ends_line = false;  // as the author meant it (see above)
  // With ends_line: the words beginning with "z" that a line end here
  // would make end the scans that pass over them now (the rest of a word
  // split by it, and those inside a text that would then end before them).
  std::vector<std::size_t> freed_end_words;
};
// The runs of lone CRs on `line` (from ScanFileLines, with its matches), in
// file order.
std::vector<LoneCrRun> LoneCrRuns(const DataFileText& text, const ScannedLine& line);

// The end of a line's content before a Ctrl-Z at `end` or its CRs: `end`
// less the CRs right before it, never before `floor`.
std::size_t WithoutTrailingCrs(std::string_view raw, std::size_t floor, std::size_t end);

// --- Where new records show ------------------------------------------------------------

// Where lines of records go into a file so that every scan reads them: at the
// start of the line on which the first scan ends; where none ends, at the
// first Ctrl-Z or at the end of the file, and then an end word must follow.
// Lines put there change nothing any scan reads elsewhere, since no scan is
// inside a text at the start of a line.
struct InsertionPoint {
  std::size_t offset = 0;
  bool needs_line_end_before = false;  // the bytes before it do not end a line
  bool needs_end_word_after = false;   // no scan ends after it yet
};

// What the scans of a file show, for a tool that adds records to it.
struct ShownRecords {
  explicit ShownRecords(DataFileKind kind) : keys(kind) {}
  ScanKeys keys;
  std::vector<std::vector<std::string>> texts;  // by key number: the texts its scan shows, in order
  InsertionPoint insertion;
};
ShownRecords ReadShownRecords(std::string_view raw, DataFileKind kind);

}  // namespace yestral::daydata
