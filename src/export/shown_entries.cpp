// What the bulletins show of a data file, entry by entry, from the checker's
// reading of the scan: where every match, its text and every scan's end stand.
#include <algorithm>
#include <span>

#include "check/lines.h"
#include "check/scan_reading.h"
#include "export.h"

// For every key some date scans the file for, the bulletin of that date shows
// the texts of the key's matches, in file order, up to the scan's end:
//
//   S07 Ada Lovelace's first program       one entry
//   S07 a long text that the record        the writer's wrapping of one text
//   S07 writer wrapped into two records    into two records: one entry
//   z                                      the end word: the scans stop here
//   S07 never shown                        left out, with a note
//
// Records of one key on consecutive lines are one entry when the record
// writer, given their texts joined, writes exactly those records again; so an
// entry that yestral-import wrapped comes back whole, and importing it again
// gives the same records. Each other record is an entry of its own.

namespace yestral::exporting {

std::string FormatNote(const Note& note) {
  return note.origin.file + ":" + std::to_string(note.origin.line) + ": note: " + note.message + "\n";
}

namespace {

struct Match {
  std::size_t word = 0;
  std::size_t text_begin = 0;
  std::size_t text_end = 0;
  bool first_on_line = false;
};

class Scans final : public check::ScanObserver {
 public:
  explicit Scans(std::size_t keys) : matches_(keys), ends_(keys) {}
  void Matched(std::size_t key, std::size_t word, std::size_t text_begin, std::size_t text_end,
               bool first_on_line) override {
    matches_[key].push_back(
        {.word = word, .text_begin = text_begin, .text_end = text_end, .first_on_line = first_on_line});
  }
  void Ended(std::size_t key, std::size_t word) override { ends_[key] = word; }

  [[nodiscard]] const std::vector<Match>& MatchesOf(std::size_t key) const { return matches_[key]; }
  [[nodiscard]] std::optional<std::size_t> EndOf(std::size_t key) const { return ends_[key]; }

 private:
  std::vector<std::vector<Match>> matches_;
  std::vector<std::optional<std::size_t>> ends_;
};

std::string_view UpToNul(std::string_view text) { return text.substr(0, text.find('\0')); }

std::string_view WordAt(std::string_view bytes, std::size_t at) {
  std::size_t end = at;
  while (end < bytes.size() && !daydata::IsWordSpace(bytes[end])) ++end;
  return bytes.substr(at, end - at);
}

// A record's text with its no-break spaces as spaces, trimmed.
std::string Spaced(std::string_view text, daydata::NoBreakSpace encoding) {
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
  const std::size_t first = out.find_first_not_of(" \t\n\v\f\r");
  if (first == std::string::npos) return {};
  return out.substr(first, out.find_last_not_of(" \t\n\v\f\r") - first + 1);
}

class Reading {
 public:
  Reading(std::string_view bytes, const std::string& file, std::optional<int> month, daydata::NoBreakSpace encoding)
      : text_(bytes),
        file_(file),
        month_(month),
        encoding_(encoding),
        role_{.kind = month ? check::FileKind::kDay : check::FileKind::kWitticism, .month = month},
        keys_(role_),
        scans_(keys_.size()) {
    check::ReadScans(text_.seen(), keys_, scans_);
  }

  ShownEntries Read() {
    for (std::size_t key = 0; key < keys_.size(); ++key) EntriesOf(key);
    NoteRecordsNotShown();
    Locate();
    return std::move(shown_);
  }

 private:
  [[nodiscard]] std::string_view Shown(const Match& match) const {
    return UpToNul(text_.seen().substr(match.text_begin, match.text_end - match.text_begin));
  }

  // Whether `next` is a record on the line after `previous`'s whole record.
  [[nodiscard]] bool OnTheNextLine(const Match& previous, const Match& next) const {
    const std::string_view seen = text_.seen();
    if (!previous.first_on_line || !next.first_on_line) return false;
    if (previous.text_end >= seen.size() || seen[previous.text_end] != '\n') return false;
    return seen.find('\n', previous.text_end + 1) > next.word;
  }

  // The text that the writer wraps into exactly `pieces`, if there is one.
  [[nodiscard]] std::optional<std::string> Unwrapped(std::string_view key, const std::string& joined,
                                                     std::span<const std::string_view> pieces) const {
    const std::string next = Spaced(pieces.back(), encoding_);
    for (const std::string_view between : {" ", ""}) {
      std::string text = joined;
      text.append(between).append(next);
      const daydata::WrittenRecords written = daydata::WriteRecord(key, text, {.no_break_space = encoding_});
      if (std::ranges::equal(written.pieces, pieces)) return text;
    }
    return std::nullopt;
  }

  void EntriesOf(std::size_t key) {
    const check::DateKey& date_key = keys_[key];
    const std::vector<Match>& matches = scans_.MatchesOf(key);
    for (std::size_t first = 0; first < matches.size();) {
      std::vector<std::string_view> pieces{Shown(matches[first])};
      std::string text = Spaced(pieces.front(), encoding_);
      std::size_t next = first + 1;
      for (; next < matches.size() && OnTheNextLine(matches[next - 1], matches[next]); ++next) {
        pieces.push_back(Shown(matches[next]));
        std::optional<std::string> longer = Unwrapped(date_key.key, text, pieces);
        if (!longer) {
          pieces.pop_back();
          break;
        }
        text = std::move(*longer);
      }
      for (std::size_t i = first; i < next; ++i) NoteCut(matches[i]);
      if (text.empty()) {
        AddNote(matches[first].word, "not exported: the record has no text");
      } else {
        shown_.entries.push_back({.kind = KindOf(date_key.key),
                                  .month = month_.value_or(date_key.month),
                                  .day = date_key.day,
                                  .text = std::move(text),
                                  .origin = {.file = file_, .line = 0},
                                  .records = next - first});
        entry_places_.push_back(matches[first].word);
      }
      first = next;
    }
  }

  static daydata::KeyKind KindOf(std::string_view key) {
    switch (key.front()) {
      case 'S':
        return daydata::KeyKind::kEvent;
      case 'B':
        return daydata::KeyKind::kBirthday;
      default:
        return daydata::KeyKind::kWitticism;
    }
  }

  void NoteCut(const Match& match) {
    const std::string_view seen = text_.seen();
    const std::string_view text = seen.substr(match.text_begin, match.text_end - match.text_begin);
    if (text.find('\0') != std::string_view::npos) {
      AddNote(match.word, "the bulletin shows this record's text only up to its NUL byte, and so does the export");
    } else if (text.size() == daydata::kTextLimit && match.text_end < seen.size() && seen[match.text_end] != '\n') {
      AddNote(match.word, "the bulletin shows only the first " + std::to_string(daydata::kTextLimit) +
                              " bytes of this record's text, and so does the export");
    }
  }

  // Every line whose first word is a key of this file but that no scan shows.
  void NoteRecordsNotShown() {
    const std::string_view all = text_.all();
    const std::size_t seen_size = text_.seen().size();
    std::vector<bool> shown(all.size() + 1, false);
    for (std::size_t key = 0; key < keys_.size(); ++key) {
      for (const Match& match : scans_.MatchesOf(key)) shown[match.word] = true;
    }
    for (std::size_t begin = 0; begin < all.size();) {
      const check::Line line = check::ReadLine(all, begin, seen_size);
      begin = line.end + 1;
      if (line.meant_word >= line.word_end) continue;
      const std::string_view word = UpToNul(all.substr(line.meant_word, line.word_end - line.meant_word));
      const std::optional<std::size_t> key = keys_.Find(word);
      if (!key) {
        if (month_ && (word.starts_with('S') || word.starts_with('B')) && daydata::IsDateKey(word)) {
          AddNote(line.meant_word, "not exported: no bulletin shows " + std::string(word) + ", for " +
                                       std::string(check::MonthName(*month_)) + " has no day " +
                                       std::string(word.substr(1)));
          ++shown_.left_out;
        }
        continue;
      }
      if (line.meant_word == line.word && shown[line.word]) continue;
      ++shown_.left_out;
      const std::string what = "not exported: no bulletin shows this " + std::string(word) + " record";
      if (line.meant_word >= seen_size) {
        AddNote(line.meant_word, what + ": it stands after the Ctrl-Z", seen_size, ", which ends the file");
      } else if (const std::optional<std::size_t> end = scans_.EndOf(*key); end && *end < line.meant_word) {
        std::string message = what;
        message.append(": it stands behind the end word \"").append(WordAt(all, *end).substr(0, 20)).append("\"");
        AddNote(line.meant_word, std::move(message), *end);
      } else {
        AddNote(line.meant_word, what + ": the bulletin does not read its first word as the key");
      }
    }
  }

  // A note on the line of `at`; with `cause`, the note goes on to name the
  // line of that too.
  void AddNote(std::size_t at, std::string message, std::optional<std::size_t> cause = std::nullopt,
               std::string after_cause = "") {
    notes_.push_back({.at = at, .cause = cause, .message = std::move(message), .after_cause = std::move(after_cause)});
  }

  // Lines for the entries and the notes, in one pass over the file.
  void Locate() {
    std::vector<std::size_t> indexes = entry_places_;
    for (const PendingNote& note : notes_) {
      indexes.push_back(note.at);
      indexes.push_back(note.cause.value_or(note.at));
    }
    const std::vector<check::DosText::Place> places = text_.Locate(indexes);
    const std::size_t entries = shown_.entries.size();
    for (std::size_t i = 0; i < entries; ++i) shown_.entries[i].origin.line = places[i].position.line;
    for (std::size_t i = 0; i < notes_.size(); ++i) {
      const PendingNote& note = notes_[i];
      std::string message = note.message;
      if (note.cause) {
        message += " at line " + std::to_string(places[entries + 2 * i + 1].position.line) + note.after_cause;
      }
      shown_.notes.push_back(
          {.origin = {.file = file_, .line = places[entries + 2 * i].position.line}, .message = std::move(message)});
    }
    std::ranges::stable_sort(shown_.notes, {}, [](const Note& note) { return note.origin.line; });
  }

  struct PendingNote {
    std::size_t at = 0;  // in all()
    std::optional<std::size_t> cause;
    std::string message;
    std::string after_cause;
  };

  check::DosText text_;
  const std::string& file_;
  std::optional<int> month_;
  daydata::NoBreakSpace encoding_;
  check::FileRole role_;
  check::KeySet keys_;
  Scans scans_;
  ShownEntries shown_;
  std::vector<std::size_t> entry_places_;  // where each entry's first record stands, in all()
  std::vector<PendingNote> notes_;
};

}  // namespace

ShownEntries ReadShownEntries(std::string_view bytes, const std::string& file, std::optional<int> month,
                              daydata::NoBreakSpace encoding) {
  return Reading(bytes, file, month, encoding).Read();
}

}  // namespace yestral::exporting
