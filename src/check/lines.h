// Lines and shapes: a data file's bytes as the scan reads them, and what the
// author meant by each line (one record a line, its key the first word).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "check.h"

namespace yestral::check {

inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The bytes of a file with every CR dropped, as the scan reads them (a copy
// only when there are CRs), and the way back to the original bytes.
class DosText {
 public:
  explicit DosText(std::string_view raw);
  DosText(const DosText&) = delete;
  DosText& operator=(const DosText&) = delete;

  [[nodiscard]] std::string_view raw() const { return raw_; }
  // Everything the author wrote, CRs dropped; a Ctrl-Z is kept as a byte.
  [[nodiscard]] std::string_view all() const { return all_; }
  // What the scan reads: up to the first Ctrl-Z.
  [[nodiscard]] std::string_view seen() const { return all_.substr(0, seen_size_); }
  [[nodiscard]] std::optional<std::size_t> ctrl_z() const { return ctrl_z_; }

  struct Place {
    std::size_t offset = 0;  // in raw()
    Position position;
  };
  // Where each of `indexes` into all() (all().size() included) stands in the
  // original bytes, in the order given; one pass over the file.
  [[nodiscard]] std::vector<Place> Locate(const std::vector<std::size_t>& indexes) const;

 private:
  std::string_view raw_;
  std::string without_crs_;
  std::string_view all_;
  std::optional<std::size_t> ctrl_z_;
  std::size_t seen_size_ = 0;
};

enum class KeyShape {
  kNone,        // not meant as a record: a comment, a blank line
  kEndWord,     // begins with "z"
  kKey,         // a key: a letter and the digits its kind has
  kDigitCount,  // "S7", "W607": a key letter with too few or too many digits
};

// What stands right after a key's digits in its word.
enum class KeyTail {
  kNone,         // nothing: the word is the key
  kPunctuation,  // one of , : ; - . and nothing else
  kGlued,        // other bytes that are not letters or digits
  kRunIn,        // a letter: "S02Gandhi"
};

struct Line {
  std::size_t begin = 0;  // indexes into DosText::all()
  std::size_t end = 0;    // the line feed, or the end
  std::size_t word = 0;   // the first word as the scan reads it; word == word_end when none
  std::size_t word_end = 0;
  std::size_t meant_word = 0;  // where the author's first word begins: after a byte order mark
  KeyShape shape = KeyShape::kNone;
  std::string key;          // for kKey: the key meant, in upper case
  bool lower_case = false;  // for kKey: its letter written in lower case
  KeyTail tail = KeyTail::kNone;
  std::size_t key_end = 0;  // for kKey: where its digits end
};

// The line of `all` that begins at `begin`; on the first line a byte order
// mark is not part of what the author meant. A first word that begins
// before `seen_size` (a Ctrl-Z) ends there at the latest.
Line ReadLine(std::string_view all, std::size_t begin, std::size_t seen_size);

// The end of the word at `at`: the next whitespace byte, or the end.
std::size_t WordEnd(std::string_view bytes, std::size_t at);

std::string_view UpToNul(std::string_view bytes);

}  // namespace yestral::check
