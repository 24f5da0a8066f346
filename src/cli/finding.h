// Findings as data: where a finding is, how grave, what it says in typed
// parts, and what would mend it. One renderer turns them into text for every
// tool: it alone writes "FILE:LINE:COLUMN: note:", quotes and escapes bytes,
// and colours by the parts, never by searching the finished text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace yestral::cli {

// A warning: something is lost. A note: nothing is lost, but worth knowing.
// Fixed: what --fix changed.
enum class Severity { kWarning, kNote, kFixed };

// One piece of a finding's text, by what it is.
struct Part {
  enum class Kind {
    kWords,     // the program's own words
    kBytes,     // bytes of a file or the command line, quoted
    kFileName,  // a file's name, as it is apart from its control bytes
    kNumber,    // a count, a size, a line number
  };
  Kind kind = Kind::kWords;
  std::string text;
  std::size_t shown_at_most = 0;  // for bytes: shortened after this many; 0: all
};

// The text of a finding, part by part. Plain words convert to it, and parts
// and words join with +.
class Message {
 public:
  Message() = default;
  // Implicit: plain words are a message, and so is a part.
  // cppcheck-suppress noExplicitConstructor
  Message(std::string words);  // NOLINT(google-explicit-constructor)
  // cppcheck-suppress noExplicitConstructor
  Message(std::string_view words);  // NOLINT(google-explicit-constructor)
  // cppcheck-suppress noExplicitConstructor
  Message(const char* words);  // NOLINT(google-explicit-constructor)
  // cppcheck-suppress noExplicitConstructor
  Message(Part part);  // NOLINT(google-explicit-constructor)

  Message& operator+=(const Message& more);
  Message& operator+=(std::string_view words);
  Message& operator+=(Part part);

  [[nodiscard]] const std::vector<Part>& parts() const { return parts_; }
  [[nodiscard]] bool empty() const { return parts_.empty(); }
  // The message as the renderer writes it, without colour.
  [[nodiscard]] std::string Text() const;

  friend bool operator==(const Message& message, std::string_view text) { return message.Text() == text; }

 private:
  void Append(Part part);

  std::vector<Part> parts_;
};

Message operator+(Message message, const Message& more);
// The same without a message made of each piece of words on the way.
Message operator+(Message message, std::string_view words);
Message operator+(Message message, const std::string& words);
Message operator+(Message message, const char* words);
Message operator+(Message message, Part part);
// Its text, for a test's failure message.
std::ostream& operator<<(std::ostream& out, const Message& message);

// Bytes in double quotes: printable ASCII as it is, every other byte (and
// the quote and the backslash) as \xNN. With `shown_at_most`, the bytes
// after that many are left out and "..." stands for them.
Part Bytes(std::string_view bytes, std::size_t shown_at_most = 0);
// A data file's word or text in a message: its first 24 bytes, quoted.
Part Word(std::string_view bytes);
Part FileName(std::string_view name);
Part Number(std::uint64_t number);

// "1 file", "2 files": the count and the noun that goes with it. The one
// plural rule of every tool.
std::string Counted(std::uint64_t count, std::string_view one, std::string_view many);
// The same as parts of a message.
Message Count(std::uint64_t count, std::string_view one, std::string_view many);

// "a", "a and b", "a, b and c"; `last_joint` joins the last two.
std::string JoinedList(const std::vector<std::string>& items, std::string_view last_joint = " and ");

// The same of messages.
Message Joined(const std::vector<Message>& items, std::string_view last_joint = " and ");

// Bytes [begin, end) of a file, as on disk, replaced by `bytes`.
struct FixIt {
  std::size_t begin = 0;
  std::size_t end = 0;
  std::string bytes;
};

struct Finding {
  std::string file;
  std::size_t line = 0;    // from 1; 0: the file as a whole
  std::size_t column = 0;  // from 1, counted in the bytes on disk; 0: the line as a whole
  Severity severity = Severity::kWarning;
  Message message = {};
  std::vector<FixIt> fix_its = {};
};

// "FILE:LINE:COLUMN: warning: MESSAGE" and a line feed ("FILE:LINE: note:"
// without a column, "FILE: note:" without a line). With `colour`, as
// compilers colour them: the place in bold, the severity in its colour.
std::string Render(const Finding& finding, bool colour = false);
// The same for a finding of `file` without copying its name into it.
std::string Render(std::string_view file, std::size_t line, std::size_t column, Severity severity,
                   const Message& message, bool colour = false);

// `text` with its control bytes written as \xNN, apart from those in `kept`,
// so that a name from a file or the command line cannot reach a terminal's
// controls; so are bytes that are no UTF-8, and characters that show as
// nothing or as a plain space (a byte order mark, a no-break space).
std::string Printable(std::string_view text, std::string_view kept = {});
// Bytes in double quotes, spelt as Bytes() spells them: for a word of the
// command line or a value of the configuration in a message.
std::string Quoted(std::string_view bytes, std::size_t shown_at_most = 0);

}  // namespace yestral::cli
