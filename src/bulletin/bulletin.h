// The bulletin: its pieces (section headings, record lines, the mortgage
// reminder and Coming up) as a document, and that document's renderings: the
// bulletin file's exact bytes, plain text and HTML. Line feeds are written as
// CR LF by the output stream.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace yestral::bulletin {

// The file's bytes of each piece, as the file rendering writes them from the
// look below. Colours: ESC [ 1 ; foreground ; 40 m, bright on black. The
// file never resets them, so it ends in the colour of its last piece.
inline constexpr std::string_view kEventsHeading = "\n\n\033[1;35;40m Events on this day...  \n";
inline constexpr std::string_view kEventLinePrefix = "\033[1;36;40m       ";
inline constexpr std::string_view kBirthdaysHeading = "\n\033[1;33;40m  Happy Birthday to: \n";
inline constexpr std::string_view kBirthdayLinePrefix = "\033[1;37;40m       ";
inline constexpr std::string_view kWitticismHeading = "\n\033[1;32;40m  Todays Witticism: \n";
inline constexpr std::string_view kWitticismLinePrefix = "\033[1;31;40m   ";
// The early reminder ends with a space after its last line feed; the late
// one does not.
inline constexpr std::string_view kEarlyReminder = "\n\033[1;35;40m  And Remember!\n   \033[1;37;40m     Pay the Mortgage\n ";
inline constexpr std::string_view kLateReminder = "\n\033[1;35;40m  And Remember!\n   \033[1;37;40m     Pay the Mortgage\n";

enum class Section { kEvents, kBirthdays, kWitticism, kComingUp };

// The bytes every bulletin file begins with, as the run leaves them on disk
// (each line feed written as CR LF): the events heading. A file that begins
// so is a bulletin of an earlier run.
std::string FileBeginning();

// The bulletin file has its colours; a plain bulletin, for reading in a pipe
// or where colour is not wanted, leaves out every colour sequence, its
// texts' own included.
enum class Colours { kShown, kLeftOut };

void WriteHeading(platform::OutputStream& out, Section section, Colours colours);

// One record line: the section's prefix, the text up to its first NUL byte
// (records are terminated strings), and a line feed.
void WriteRecordLine(platform::OutputStream& out, Section section, std::string_view text, Colours colours);
// The bytes WriteRecordLine writes into a stream with CR LF line ends (or,
// with `line_feeds_only`, LF ones), appended to `out`: a line made away
// from the stream, on a thread of its own or to be kept, and written later
// as it is (OutputStream::WriteAsIs).
void AppendRecordLine(std::string& out, Section section, std::string_view text, Colours colours,
                      bool line_feeds_only);

// The early reminder on days 1 to 5, the late one on days 27 to 31, whatever
// the month's length; nothing on other days.
void WriteReminder(platform::OutputStream& out, int day_of_month, Colours colours);

// --- Coming up ---------------------------------------------------------------------
//
// With the configuration's look-ahead, the bulletin ends, after the
// reminder, with the birthdays of the next days, tomorrow first, in the
// birthdays' colours. It reads as a list:
//   - an entry's first line is the day as "Sat 10 Jun" and the text of its
//     first record; each record that goes on with it (a continuation) has a
//     line of its own below, blanks in place of the day, so that its mark
//     shows as a hanging indent under the text;
//   - "turns 38" follows the entry's year of birth, where its text ends in
//     one in brackets: once, at the end of the entry;
//   - no line passes kComingUpColumns: a longer one is wrapped at a blank
//     (a word wider than the room is cut), and goes on on a line of its own
//     that begins under the column where its text began. The year and the
//     age stay together.

inline constexpr std::string_view kComingUpHeading = "\n\033[1;33;40m  Coming up: \n";
inline constexpr std::string_view kComingUpLinePrefix = "\033[1;37;40m       ";
inline constexpr std::size_t kComingUpColumns = 80;

// One birthday ahead: its day, and the texts of its records as read (each
// from its separating blank on), the first and then those that go on with
// it.
struct ComingUpEntry {
  platform::LocalDay day;
  std::vector<std::string> records;
};

// The entry's lines as every rendering shows them, each as it stands after
// the section's line prefix (kComingUpLinePrefix), without a line end. Each
// record's text ends at its first NUL byte.
std::vector<std::string> ComingUpLines(const ComingUpEntry& entry);

void WriteComingUpHeading(platform::OutputStream& out, Colours colours);

// The entry's lines, each after the prefix and ended by a line feed.
void WriteComingUpEntry(platform::OutputStream& out, const ComingUpEntry& entry, Colours colours);

// "Sat 10 Jun", "Tue  9 Jun": weekday, day (two columns) and month.
std::string DayLabel(const platform::LocalDay& day);

// The most years an age can be; a year of birth further back is history,
// and stands in the text without an age.
inline constexpr int kOldestAge = 120;

// The age in `year` of one born in the year that ends `text` in brackets,
// after which only whitespace may stand: "Anna Example (1990)" is 38 in
// 2028; nothing for another text, for one not yet a year old, or for one
// older than kOldestAge ("(0000)", "(1490)").
std::optional<int> AgeIn(std::string_view text, int year);

// --- The look --------------------------------------------------------------------
//
// Every piece is a row of spans, each in a bright colour on black or in
// none: a span without one holds only line feeds and spaces, shown in
// whatever colour stands. A record line is its section's prefix span, with
// the record's text after it in the prefix's colour, and a line feed.

enum class Colour { kRed, kGreen, kYellow, kMagenta, kCyan, kWhite };

struct Span {
  std::optional<Colour> colour;
  std::string_view text;
};

std::span<const Span> HeadingLook(Section section);
Span LinePrefixLook(Section section);
// Empty on the days without a reminder.
std::span<const Span> ReminderLook(int day_of_month);

// How the bulletin file sets the colour: "\033[1;35;40m".
std::string TerminalColour(Colour colour);
// The colour as a terminal shows it bright, for a style attribute: "#ff55ff".
std::string_view CssColour(Colour colour);

// --- The document ----------------------------------------------------------------
//
// A run tells its bulletin piece by piece to a sink. The file rendering
// writes the pieces as they come; a Document keeps them, for the plain and
// HTML renderings.

struct Piece {
  enum class Kind { kHeading, kRecord, kReminder, kComingUp };
  Kind kind = Kind::kHeading;
  Section section = Section::kEvents;  // of a heading or a record
  std::string text;                    // of a record, up to its first NUL byte
  ComingUpEntry entry;                 // of a birthday ahead
  int day_of_month = 0;                // of a reminder
};

class Sink {
 public:
  Sink() = default;
  virtual ~Sink() = default;

  virtual void Heading(Section section) = 0;
  virtual void Record(Section section, std::string_view text) = 0;
  // Told every day: the reminder's look decides whether it shows.
  virtual void Reminder(int day_of_month) = 0;
  // One birthday ahead, in the Coming up section.
  virtual void ComingUp(const ComingUpEntry& entry) = 0;

 protected:
  // A document may be copied and moved as its pieces are.
  Sink(const Sink&) = default;
  Sink(Sink&&) = default;
  Sink& operator=(const Sink&) = default;
  Sink& operator=(Sink&&) = default;
};

class Document : public Sink {
 public:
  void Heading(Section section) override;
  void Record(Section section, std::string_view text) override;
  void Reminder(int day_of_month) override;
  void ComingUp(const ComingUpEntry& entry) override;

  std::vector<Piece> pieces;
};

// Tells `sink` the pieces of `document` in order.
void Replay(const Document& document, Sink& sink);

// The bulletin file's bytes (or, with Colours::kLeftOut, the plain
// bulletin's) written to `out` as the pieces come.
class FileRendering : public Sink {
 public:
  FileRendering(platform::OutputStream& out, Colours colours) : out_(out), colours_(colours) {}
  void Heading(Section section) override;
  void Record(Section section, std::string_view text) override;
  void Reminder(int day_of_month) override;
  void ComingUp(const ComingUpEntry& entry) override;

 private:
  platform::OutputStream& out_;
  Colours colours_;
};

// The plain bulletin as text with LF line ends: the bytes of the plain
// preview, `yestral-check --date DATE --plain`.
std::string PlainText(const Document& document);

// The bulletin as a complete HTML5 page in the terminal's look: a monospace
// block on black, each span in its colour through style attributes (mail
// readers drop style sheets), the texts escaped. The texts must be UTF-8;
// their colour sequences are left out, and a control character other than
// a tab is shown as U+FFFD. `title` is plain text.
std::string HtmlPage(const Document& document, std::string_view title);

// `text` without its colour sequences: ESC "[", digits and ";" (at most 30
// of them), then "m". A bare ESC, and anything that only begins like a
// colour sequence, stays as it is.
std::string WithoutColours(std::string_view text);
// The bytes of the colour sequence that `text` begins with; 0 when it begins
// with none.
std::size_t ColourSequenceLength(std::string_view text);

}  // namespace yestral::bulletin
