// What the bulletins show of a data file, entry by entry, from the positional
// scan: where every match, its text and every scan's end stand.
#include <algorithm>

#include "cli/finding.h"
#include "daydata/file_scan.h"
#include "export.h"
#include "platform/foreign_text.h"

// For every key some date scans the file for, the bulletin of that date shows
// the texts of the key's matches, in file order, up to the scan's end:
//
//   S07 Ada Lovelace's first program       one entry
//   S07 a long text that the record        one text wrapped into two records:
//   S07   writer wrapped into two records  the second marked as going on, one entry
//   S07 another entry                      unmarked: an entry of its own
//   z                                      the end word: the scans stop here
//   S07 never shown                        left out, with a note
//
// A record marked as a continuation (daydata::ContinuationOf) goes on with
// the entry of its key on the line right before it; every other record is an
// entry of its own, so data imported before the mark existed read as
// separate entries.

namespace yestral::exporting {

std::string FormatNote(const Note& note, bool colour) {
  return cli::Render(note.origin.file, note.origin.line, 0, cli::Severity::kNote, note.message, colour);
}

namespace {

// A match with the line it stands on.
struct Match {
  daydata::KeyMatch match;
  std::size_t line = 0;
};

// A line that is written as a record: its first word is a key of the file.
struct RecordLine {
  std::size_t key = 0;
  std::size_t word = 0;  // offset of the key word
  std::size_t line = 0;
  bool shown = false;  // the scan for its key matched that word
};

// A record's text with its no-break spaces as spaces, trimmed.
std::string Spaced(std::string_view text, daydata::Encoding encoding) {
  const std::string_view no_break_space = daydata::NoBreakSpaceBytes(encoding);
  std::string out;
  for (std::size_t at = 0; at < text.size();) {
    if (text.substr(at).starts_with(no_break_space)) {
      out += ' ';
      at += no_break_space.size();
    } else {
      out += text[at++];
    }
  }
  const auto first = std::ranges::find_if_not(out, daydata::IsWordSpace);
  if (first == out.end()) return {};
  const auto last = std::ranges::find_if_not(out.rbegin(), out.rend(), daydata::IsWordSpace).base();
  return {first, last};
}

class Reading {
 public:
  Reading(std::string_view bytes, const std::string& file, std::optional<int> month, daydata::Encoding encoding)
      : text_(bytes),
        file_(file),
        month_(month),
        encoding_(encoding),
        keys_(month ? daydata::DataFileKind::kDay : daydata::DataFileKind::kWitticism, month),
        matches_(keys_.size()) {
    end_ = daydata::ScanFileLines(text_, keys_, [this](const daydata::ScannedLine& line) { Take(line); });
  }

  ShownEntries Read() {
    for (std::size_t key = 0; key < keys_.size(); ++key) EntriesOf(key);
    NoteTextsNotUtf8();
    NoteRecordsNotShown();
    Locate();
    return std::move(shown_);
  }

 private:
  void Take(const daydata::ScannedLine& line) {
    for (const daydata::KeyMatch& match : line.matches) matches_[match.key].push_back({match, line.number});
    if (!line.meant.IsExactKey()) return;
    if (const std::optional<std::size_t> key = keys_.Find(line.meant)) {
      const bool shown = std::ranges::any_of(line.matches, [&](const daydata::KeyMatch& match) {
        return match.key == *key && match.word == line.meant_word;
      });
      records_.push_back({.key = *key, .word = line.meant_word, .line = line.number, .shown = shown});
    } else if (month_ && line.meant.kind != daydata::KeyKind::kWitticism) {
      // S30 in February: no date scans for it.
      AddNote(line.number, "not exported: no bulletin shows " + line.meant.Key() + ": the month has no day " +
                               std::string(line.meant.digits));
      ++shown_.left_out;
    }
  }

  // What the bulletin shows of a match's text; where the scan's limit cut
  // it (and no NUL byte before), it ends before a character the cut split.
  [[nodiscard]] std::string_view Shown(const Match& match) const {
    const bool cut_at_limit =
        match.match.cut && !daydata::HoldsNul(text_.Bytes(match.match.text_begin, match.match.text_end));
    const std::string_view shown = daydata::ShownText(text_, match.match);
    return cut_at_limit ? daydata::WithoutSplitCharacter(shown, encoding_) : shown;
  }

  // Whether `next` goes on with the entry that `previous` is part of.
  static bool Continues(const Match& previous, const Match& next) {
    return next.match.continuation != daydata::Continuation::kNone && next.line == previous.line + 1;
  }

  void EntriesOf(std::size_t key) {
    const daydata::DateKey& date_key = keys_[key];
    const std::vector<Match>& matches = matches_[key];
    for (std::size_t first = 0; first < matches.size();) {
      if (matches[first].match.continuation != daydata::Continuation::kNone) {
        AddNote(matches[first].line, "exported as an entry of its own: the record is marked as going on with the entry "
                                     "before it, but the line before holds no " + date_key.key + " record");
      }
      std::string text = Spaced(Shown(matches[first]), encoding_);
      std::size_t next = first + 1;
      for (; next < matches.size() && Continues(matches[next - 1], matches[next]); ++next) {
        const std::string more = Spaced(Shown(matches[next]), encoding_);
        if (more.empty()) continue;
        const bool in_word = matches[next].match.continuation == daydata::Continuation::kInWord;
        text.append(text.empty() || in_word ? "" : " ").append(more);
      }
      for (std::size_t i = first; i < next; ++i) NoteCut(matches[i]);
      if (text.empty()) {
        AddNote(matches[first].line, "not exported: the record has no text");
      } else {
        if (encoding_ == daydata::Encoding::kUtf8 && !IsUtf8(text)) not_utf8_.push_back(matches[first].line);
        shown_.entries.push_back({.kind = date_key.kind,
                                  .month = month_.value_or(date_key.month),
                                  .day = date_key.day,
                                  .text = std::move(text),
                                  .origin = {.file = file_, .line = matches[first].line},
                                  .records = next - first});
      }
      first = next;
    }
  }

  void NoteCut(const Match& match) {
    const std::string_view taken = text_.Bytes(match.match.text_begin, match.match.text_end);
    if (daydata::HoldsNul(taken)) {
      AddNote(match.line, "the bulletin shows this record's text only up to its NUL byte, and so does the export");
    } else if (match.match.cut) {
      AddNote(match.line, "the bulletin shows only the first " + std::to_string(daydata::kTextLimit) +
                              " bytes of this record's text, and so does the export");
    }
  }

  static bool IsUtf8(std::string_view text) {
    if (std::ranges::all_of(text, [](char byte) { return static_cast<unsigned char>(byte) < 0x80; })) return true;
    return platform::ConvertText(text, "UTF-8", "UTF-8").outcome == platform::ConversionOutcome::kConverted;
  }

  // Texts read as UTF-8 that hold other bytes: once for the file, at the
  // first, since a file written in a one-byte encoding has them everywhere.
  void NoteTextsNotUtf8() {
    if (not_utf8_.empty()) return;
    const std::size_t first = std::ranges::min(not_utf8_);
    std::string message = "this entry's text holds bytes that are no UTF-8, exported as U+FFFD";
    if (not_utf8_.size() > 1) message += " (as are those of " + cli::Counted(not_utf8_.size() - 1, "more entry", "more entries") + " of this file)";
    message += "; for data files written in Latin-1 or CP437, export with --encoding latin1 or --encoding cp437";
    AddNote(first, std::move(message));
  }

  // Every line written as a record of this file that no scan shows, and why.
  void NoteRecordsNotShown() {
    for (const RecordLine& record : records_) {
      if (record.shown) continue;
      ++shown_.left_out;
      const std::string what = "not exported: no bulletin shows this " + keys_[record.key].key + " record";
      if (end_.ctrl_z && record.word >= *end_.ctrl_z) {
        AddNote(record.line, what + ": it stands after the Ctrl-Z", *end_.ctrl_z, ", which ends the file");
      } else if (const std::optional<std::size_t> end = end_.ended_at[record.key]; end && *end < record.word) {
        const std::string_view all = text_.all();
        const std::size_t at = text_.Index(*end);
        constexpr std::size_t kNamedBytes = 20;  // of a long end word
        const std::size_t word_end = std::min(daydata::WordEnd(all, at), at + kNamedBytes);
        std::string message = what;
        message.append(": it stands behind the end word \"").append(all.substr(at, word_end - at)).append("\"");
        AddNote(record.line, std::move(message), *end);
      } else {
        AddNote(record.line, what + ": the bulletin does not read its first word as the key");
      }
    }
  }

  // A note on `line`; with `cause` (an offset), the note goes on to name its
  // line too.
  void AddNote(std::size_t line, std::string message, std::optional<std::size_t> cause = std::nullopt,
               std::string after_cause = "") {
    notes_.push_back(
        {.line = line, .cause = cause, .message = std::move(message), .after_cause = std::move(after_cause)});
  }

  // The lines of the causes, in one pass over the file; the notes by line.
  void Locate() {
    std::vector<std::size_t> causes(notes_.size());
    std::ranges::transform(notes_, causes.begin(), [](const PendingNote& note) { return note.cause.value_or(0); });
    const std::vector<daydata::DataFileText::Position> places = text_.Locate(causes);
    for (std::size_t i = 0; i < notes_.size(); ++i) {
      PendingNote& note = notes_[i];
      if (note.cause) note.message += " at line " + std::to_string(places[i].line) + note.after_cause;
      shown_.notes.push_back({.origin = {.file = file_, .line = note.line}, .message = std::move(note.message)});
    }
    std::ranges::stable_sort(shown_.notes, {}, [](const Note& note) { return note.origin.line; });
  }

  struct PendingNote {
    std::size_t line = 0;
    std::optional<std::size_t> cause;
    std::string message;
    std::string after_cause;
  };

  daydata::DataFileText text_;
  const std::string& file_;
  std::optional<int> month_;
  daydata::Encoding encoding_;
  daydata::ScanKeys keys_;
  std::vector<std::vector<Match>> matches_;  // by key, in file order
  std::vector<RecordLine> records_;
  daydata::FileScanEnd end_;
  ShownEntries shown_;
  std::vector<PendingNote> notes_;
  std::vector<std::size_t> not_utf8_;  // the first lines of entries whose texts are no UTF-8
};

}  // namespace

ShownEntries ReadShownEntries(std::string_view bytes, const std::string& file, std::optional<int> month,
                              daydata::Encoding encoding) {
  return Reading(bytes, file, month, encoding).Read();
}

}  // namespace yestral::exporting
