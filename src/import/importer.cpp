// The whole import: the source read, the records merged into the data files
// they belong to, every new file staged before any is put in place.
#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <utility>

#include <fmt/format.h>

#include "cli/finding.h"
#include "dataset/dataset.h"
#include "import.h"

namespace yestral::import {

// Cuts the view from both ends and copies nothing, so the result points into the caller's bytes
// and lasts no longer than they do. Text that is all whitespace comes back empty.
std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && daydata::IsWordSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && daydata::IsWordSpace(text.back())) text.remove_suffix(1);
  return text;
}

// The line stays 0 and the kind empty: FormatNote then prints the file name alone, and FormatNotes
// groups such notes by their message.
void AddNote(SourceReading& reading, const std::string& file, std::string message) {
  Note note;
  note.origin.file = file;
  note.message = std::move(message);
  reading.notes.push_back(std::move(note));
}

std::string FormatNote(const Note& note, bool colour) {
  return cli::Render(note.origin.file, static_cast<std::size_t>(std::max(note.origin.line, 0)), 0,
                     cli::Severity::kNote, note.message, colour);
}

std::string FormatNotes(const std::vector<Note>& notes, bool verbose, bool colour) {
  const auto group_of = [](const Note& note) {
    return std::pair<std::string_view, std::string_view>(note.origin.file,
                                                         note.kind.empty() ? note.message : note.kind);
  };
  std::map<std::pair<std::string_view, std::string_view>, std::size_t> counts;
  for (const Note& note : notes) ++counts[group_of(note)];
  constexpr std::size_t kExamples = 2;
  std::map<std::pair<std::string_view, std::string_view>, std::size_t> shown;
  std::string out;
  for (const Note& note : notes) {
    const auto group = group_of(note);
    const std::size_t count = counts[group];
    const std::size_t index = shown[group]++;
    if (note.routine && !verbose) continue;  // the file's count line tells how many
    if (verbose || count <= kExamples + 1) {
      out += FormatNote(note, colour);
      continue;
    }
    if (index < kExamples) out += FormatNote(note, colour);
    if (index + 1 == kExamples) {
      out += cli::Render(note.origin.file, 0, 0, cli::Severity::kNote,
                         fmt::format("{}: {} in all, the first two above (--verbose lists every one)", group.second,
                                     count),
                         colour);
    }
  }
  return out;
}

// For outcomes other than a successful read. The size case has its own wording and leaves
// `failure` out; a missing file falls under the default with those that cannot be opened.
std::string UnreadComplaint(const std::string& name, const platform::FileBytes& file) {
  switch (file.outcome) {
    case platform::ReadOutcome::kTooLarge:
      return name + ": too large to read";
    case platform::ReadOutcome::kReadError:
      return "cannot read " + name + ": " + file.failure;
    default:
      return "cannot open " + name + ": " + file.failure;
  }
}

namespace {

constexpr std::size_t kWitticismFile = daydata::kWitticismFileIndex;  // after the twelve day files

using cli::Counted;

// The index into Import's `files_`: a March event or birthday gives 2, a witticism 12 whatever its
// month. The month must be 1 to 12, since 13 would land on the witticism file.
std::size_t FileIndexOf(const SourceRecord& record) {
  return record.kind == daydata::KeyKind::kWitticism ? kWitticismFile : static_cast<std::size_t>(record.month - 1);
}

// One data file as the import finds it and leaves it.
struct DataFile {
  std::string name;
  std::optional<std::string> old_bytes;  // nothing: the file does not exist
  platform::FileBytes original;          // what replacing it must know (its bytes are in old_bytes)
  // Set before the attempt, so that a file is read from disk once; the witticism file is asked for
  // twice in a fortune import.
  bool read = false;
  // Set by CommitAll once the new version is in place; staging alone does not count.
  bool written = false;
  std::vector<SourceRecord> records;
};

// What the report says of a data file once the import is done.
struct FileReport {
  const DataFile* file;
  std::size_t added = 0;          // entries
  std::size_t added_records = 0;
  std::size_t wrapped = 0;  // entries written as several records
  std::size_t present = 0;
  std::string notes;
};

class Import : dataset::Reporter {
 public:
  explicit Import(const ImportOptions& options) : options_(options) {
    const daydata::DataFileNames names = daydata::DataFilesUnder(options.prefix);
    for (std::size_t i = 0; i < files_.size(); ++i) files_.at(i).name = names.at(i).name;
  }

  ImportOutcome Run() {
    SourceReading reading = ReadSource();
    if (options_.source == Source::kFortune) {
      InDataSetEncoding(fortunes_, reading);
    } else {
      InDataSetEncoding(reading.records, reading);
    }
    outcome_.report += FormatNotes(reading.skipped, options_.verbose, options_.colour);
    outcome_.report += FormatNotes(reading.notes, options_.verbose, options_.colour);
    reading.notes.clear();
    for (const std::string& complaint : reading.unread) Complain(complaint);
    if (!reading.unread.empty()) return Finish(reading);

    // The writers' lock, from the first read of a data file to the last
    // rename; a dry run writes nothing and takes none.
    std::optional<platform::WriterLock> lock;
    if (!options_.dry_run) {
      lock = dataset::Lock({files_.front().name}, *this);
      if (!lock) return Finish(reading);
    }
    if (options_.source == Source::kFortune && !ChooseFortunesFor(reading)) return Finish(reading);
    for (SourceRecord& record : reading.records) files_.at(FileIndexOf(record)).records.push_back(std::move(record));
    reading.records.clear();

    // One file at a time: read, merged, its new version staged, and both
    // let go before the next, so that memory holds one data file and its
    // new copy rather than the whole data set. Nothing is put in place
    // before every new file is staged.
    dataset::Staging staging;
    std::vector<DataFile*> staged;  // in the order staged
    std::optional<std::string> staging_failure;  // empty once told already
    std::vector<FileReport> reports;
    for (DataFile& file : files_) {
      if (file.records.empty()) continue;
      if (!ReadDataFile(file)) return Finish(reading);
      const MergedFile merged = MergeRecords(file.name, file.old_bytes, file.records,
                                             {.crlf = options_.crlf, .no_break_space = options_.no_break_space});
      file.old_bytes.reset();
      reports.push_back(
          {.file = &file,
           .added = merged.added,
           .added_records = merged.added_records,
           .wrapped = merged.wrapped,
           .present = merged.present,
           .notes = FormatNotes(merged.notes, options_.verbose, options_.colour)});
      if (options_.dry_run || merged.added == 0) continue;
      // A read-only file is its owner's "do not touch".
      if (file.original.read_only && !options_.force) {
        Complain(file.name + " is read-only (its owner may not write it); no file was changed (--force replaces it"
                             " all the same)");
        staging_failure.emplace();
        staging.DiscardAll();
        staged.clear();
      }
      if (staging_failure) continue;  // the other files are still merged, for the report
      std::string reason;
      std::vector<std::string> not_kept;
      if (!staging.Stage(file.name, file.original, merged.bytes, not_kept, reason)) {
        staging_failure = "cannot write " + file.name + ": " + reason + "; no file was changed";
        staging.DiscardAll();
        staged.clear();
        continue;
      }
      if (!not_kept.empty()) {
        std::string what;
        for (const std::string& part : not_kept) what += (what.empty() ? "its " : " and its ") + part;
        reports.back().notes += cli::Render({.file = file.name, .severity = cli::Severity::kNote,
                                             .message = "the new file could not keep " + what},
                                            options_.colour);
      }
      staged.push_back(&file);
    }
    if (staging_failure && !staging_failure->empty()) Complain(*staging_failure);
    if (!staging_failure) {
      const std::size_t written = staging.CommitAll(*this);
      for (std::size_t i = 0; i < written; ++i) staged.at(i)->written = true;
    }
    // "added" only for what is in the files now.
    for (const FileReport& report : reports) {
      const std::string_view done = options_.dry_run                                   ? " to add, "
                                    : report.file->written || report.added == 0 ? " added, "
                                                                                      : " not added, ";
      // Entries and records are counted apart where wrapping made them differ.
      const std::string added =
          report.added_records == report.added
              ? Counted(report.added, "record", "records") + std::string(done)
              : Counted(report.added, "entry", "entries") + std::string(done.substr(0, done.size() - 2)) + " as " +
                    Counted(report.added_records, "record", "records") + " (" +
                    Counted(report.wrapped, "long text", "long texts") + " wrapped to fit the bulletin's lines), ";
      outcome_.report += report.notes + cli::Printable(report.file->name) + ": " + added +
                         std::to_string(report.present) + " already there\n";
    }
    return Finish(reading);
  }

 private:
  void Complain(const std::string& complaint) {
    outcome_.errors += "yestral-import: " + complaint + "\n";
    outcome_.exit_status = kExitTrouble;
  }
  // The data set's notes are told at once, while the rest of the report
  // waits for the end; its trouble is the import's.
  void Note(const cli::Message& line) override {
    platform::WriteErrorReport("yestral-import: " + line.Text() + "\n");
  }
  void Trouble(const cli::Message& line) override { Complain(line.Text()); }

  // Trouble outranks skipped entries: a run with both exits with 2, one with skipped entries alone
  // with 1.
  ImportOutcome Finish(const SourceReading& reading) {
    if (outcome_.exit_status != kExitTrouble && !reading.skipped.empty()) outcome_.exit_status = kExitSkipped;
    return std::move(outcome_);
  }

  // The texts, read as UTF-8, in the data files' encoding; those it cannot
  // hold are left out with a note.
  template <typename Item>
  void InDataSetEncoding(std::vector<Item>& items, SourceReading& reading) const {
    const std::string encoding(daydata::CharsetName(options_.no_break_space));
    std::map<std::string, platform::ConvertedText> converted;
    std::set<std::pair<std::string, int>> noted;
    std::vector<Item> kept;
    kept.reserve(items.size());
    for (Item& item : items) {
      auto found = converted.find(item.text);
      if (found == converted.end()) {
        found = converted.emplace(item.text, platform::ConvertText(item.text, "UTF-8", encoding)).first;
      }
      const platform::ConvertedText& text = found->second;
      if (text.outcome == platform::ConversionOutcome::kConverted ||
          text.outcome == platform::ConversionOutcome::kTransliterated) {
        item.text = text.text;
        kept.push_back(std::move(item));
        continue;
      }
      if (!noted.emplace(item.origin.file, item.origin.line).second) continue;
      const std::string reason = text.outcome == platform::ConversionOutcome::kNotHeld
                                     ? "skipped: a character that " + encoding + " cannot hold"
                                     : "skipped: bytes that are no UTF-8 text";
      reading.skipped.push_back({.origin = item.origin, .message = reason});
    }
    items = std::move(kept);
  }

  // Bytes of a source file; nothing after a complaint.
  std::optional<std::string> ReadSourceFile(const std::string& name, SourceReading& reading) {
    platform::FileBytes file = platform::ReadFileBytes(name, kSourceSizeLimit);
    if (file.outcome == platform::ReadOutcome::kRead) return std::move(file.bytes);
    reading.unread.push_back(UnreadComplaint(name, file));
    return std::nullopt;
  }

  // Calendar files go to their reader by name, as it follows includes itself; the others are read
  // here and handed over as bytes. A file that fails is put in `unread` and the loop goes on, so
  // that one run names all the bad files. Fortunes go to `fortunes_`, not to the records.
  SourceReading ReadSource() {
    if (options_.source == Source::kCalendar) {
      return ReadCalendarFiles(options_.files,
                               {.birthdays = options_.birthdays, .include_directories = options_.include_directories});
    }
    SourceReading reading;
    for (const std::string& name : options_.files) {
      const std::optional<std::string> bytes = ReadSourceFile(name, reading);
      if (!bytes) continue;
      if (options_.source == Source::kFortune) {
        std::vector<Fortune> fortunes = ReadFortunes(*bytes, name);
        // A NUL byte marks a file as binary, even where pieces of it passed for fortunes.
        if (fortunes.empty() || bytes->find('\0') != std::string::npos) {
          reading.unread.push_back(name + ": not a fortune file (no fortunes of text, separated by lines of \"%\")");
          continue;
        }
        // Decoding has to come before the encoding conversion and the choice, which both work on
        // the readable text.
        if (RotatedFortuneFile(name)) {
          for (Fortune& fortune : fortunes) fortune.text = Rot13(fortune.text);
          AddNote(reading, name, "its index says it is rotated: its fortunes are read decoded");
        }
        std::ranges::move(fortunes, std::back_inserter(fortunes_));
        continue;
      }
      // Checked before ReadIcalendar is called, where `first_year` is dereferenced.
      if (options_.source == Source::kIcalendar && !options_.first_year) {
        reading.unread.push_back("cannot tell this year from the system clock; the events of " + name +
                                 " are followed from it");
        continue;
      }
      SourceReading part = options_.source == Source::kVcard
                               ? ReadVcards(*bytes, name)
                               : ReadIcalendar(*bytes, name, options_.birthdays, *options_.first_year);
      std::ranges::move(part.records, std::back_inserter(reading.records));
      std::ranges::move(part.skipped, std::back_inserter(reading.skipped));
      std::ranges::move(part.notes, std::back_inserter(reading.notes));
      std::ranges::move(part.unread, std::back_inserter(reading.unread));
    }
    return reading;
  }

  // Reads a data file the import may replace; false after a complaint. Only
  // a file that is not there yet is a new one: one that cannot be read is
  // never taken for missing.
  bool ReadDataFile(DataFile& file) {
    if (file.read) return true;
    file.read = true;
    file.original = dataset::ReadForReplacing(file.name);
    platform::FileBytes& bytes = file.original;
    if (bytes.outcome == platform::ReadOutcome::kRead) {
      file.name = bytes.name;  // YEST.JUN is yest.jun's file
      file.old_bytes = std::move(bytes.bytes);
      bytes.bytes.clear();
      return true;
    }
    if (bytes.outcome == platform::ReadOutcome::kMissing) return true;  // a new file
    Complain((dataset::WhyUnread(file.name, bytes, "add to") + "; no file was changed").Text());
    return false;
  }

  // The dates of the year that wit.wit shows nothing for get a fortune each.
  bool ChooseFortunesFor(SourceReading& reading) {
    DataFile& wit = files_.at(kWitticismFile);
    if (!ReadDataFile(wit)) return false;
    std::vector<platform::LocalDate> free_dates;
    const std::string_view old_bytes = wit.old_bytes ? std::string_view(*wit.old_bytes) : std::string_view{};
    for (int month = 1; month <= 12; ++month) {
      for (int day = 1; day <= daydata::DaysInMonth(month); ++day) {
        const SourceRecord probe{
            .kind = daydata::KeyKind::kWitticism, .month = month, .day = day, .text = {}, .origin = {}};
        if (ScanTexts(old_bytes, KeyOf(probe)).empty()) free_dates.push_back({.month = month, .day = day});
      }
    }
    if (free_dates.empty()) {
      outcome_.report += cli::Printable(wit.name) + ": every date has a witticism already\n";
      return true;
    }
    const std::string_view line_end = LineEndOf(wit.old_bytes, options_.crlf);
    FortuneChoice choice = ChooseFortunes(fortunes_, free_dates, options_.seed, options_.max_lines,
                                          {.line_end = line_end,
                                           .no_break_space = options_.no_break_space,
                                           .columns = daydata::kBulletinColumns});
    const std::string files = options_.files.size() == 1 ? options_.files.front() : "the fortune files";
    if (choice.too_long > 0) {
      AddNote(reading, files,
              Counted(choice.too_long, "fortune", "fortunes") + " longer than " +
                  Counted(options_.max_lines, "line", "lines") + " passed over");
    }
    if (choice.reused) {
      AddNote(reading, files,
              Counted(choice.usable, "fortune", "fortunes") + " for " + Counted(free_dates.size(), "date", "dates") +
                  ": each is used again, in the same order");
    }
    outcome_.report += FormatNotes(reading.notes, options_.verbose, options_.colour);
    reading.notes.clear();
    if (choice.usable == 0) {
      Complain(files + ": no fortune fits in " + Counted(options_.max_lines, "bulletin line", "bulletin lines") +
               " (--max-lines), so nothing was imported");
      return false;
    }
    reading.records = std::move(choice.records);
    return true;
  }

  // A reference, not a copy: the caller's options must outlive this object.
  const ImportOptions& options_;
  // January to December at 0 to 11, witticisms at 12, as FileIndexOf counts. Reports and staged
  // entries keep pointers to the elements, so they must not move during Run.
  std::array<DataFile, 13> files_;
  // Stays empty for the other sources.
  std::vector<Fortune> fortunes_;
  ImportOutcome outcome_;
};

}  // namespace

ImportOutcome RunImport(const ImportOptions& options) { return Import(options).Run(); }

}  // namespace yestral::import
