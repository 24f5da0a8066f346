// Lines and shapes: the file as the scan sees it, and the first word of each
// line read as the key its author meant.
#include "lines.h"

#include <algorithm>
#include <cstring>
#include <numeric>

#include "daydata/daydata.h"

namespace yestral::check {
namespace {

using daydata::IsWordSpace;

constexpr bool IsDigit(char byte) { return byte >= '0' && byte <= '9'; }
constexpr bool IsAsciiLetter(char byte) { return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z'); }

constexpr std::string_view kSeparatingMarks = ",:;-.";

void ReadShape(Line& line, std::string_view whole_word) {
  if (whole_word.empty()) return;
  if (whole_word.front() == daydata::kEndWordInitial) {
    line.shape = KeyShape::kEndWord;
    return;
  }
  const std::string_view word = UpToNul(whole_word);  // the scan compares up to a NUL
  if (word.empty()) return;
  const char letter = word.front();
  const char upper = (letter >= 'a' && letter <= 'z') ? static_cast<char>(letter - 'a' + 'A') : letter;
  if (upper != 'S' && upper != 'B' && upper != 'W') return;
  std::size_t digits_end = 1;
  while (digits_end < word.size() && IsDigit(word[digits_end])) ++digits_end;
  const std::size_t digits = digits_end - 1;
  if (digits == 0) return;
  const std::string_view rest = word.substr(digits_end);
  const bool run_in = !rest.empty() && IsAsciiLetter(rest.front());
  if (digits != (upper == 'W' ? 4U : 2U)) {
    if (letter == upper && !run_in) line.shape = KeyShape::kDigitCount;
    return;
  }
  line.shape = KeyShape::kKey;
  line.key = std::string(word.substr(0, digits_end));
  line.key.front() = upper;
  line.lower_case = letter != upper;
  line.key_end = line.meant_word + digits_end;
  if (rest.empty()) {
    line.tail = KeyTail::kNone;
  } else if (run_in) {
    line.tail = KeyTail::kRunIn;
  } else if (rest.size() == 1 && kSeparatingMarks.find(rest.front()) != std::string_view::npos) {
    line.tail = KeyTail::kPunctuation;
  } else {
    line.tail = KeyTail::kGlued;
  }
}

}  // namespace

std::string_view UpToNul(std::string_view bytes) { return bytes.substr(0, bytes.find('\0')); }

std::size_t WordEnd(std::string_view bytes, std::size_t at) {
  while (at < bytes.size() && !IsWordSpace(bytes[at])) ++at;
  return at;
}

DosText::DosText(std::string_view raw) : raw_(raw), all_(raw) {
  if (raw.find('\r') != std::string_view::npos) {
    without_crs_.reserve(raw.size());
    std::ranges::copy_if(raw, std::back_inserter(without_crs_), [](char byte) { return byte != '\r'; });
    all_ = without_crs_;
  }
  const std::size_t ctrl_z_at = all_.find(platform::kCtrlZ);
  if (ctrl_z_at != std::string_view::npos) ctrl_z_ = ctrl_z_at;
  seen_size_ = ctrl_z_.value_or(all_.size());
}

std::vector<DosText::Place> DosText::Locate(const std::vector<std::size_t>& indexes) const {
  std::vector<std::size_t> order(indexes.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::ranges::sort(order, {}, [&indexes](std::size_t i) { return indexes[i]; });
  std::vector<Place> places(indexes.size());
  std::size_t offset = 0;  // in raw_
  std::size_t kept = 0;  // bytes of all_ before offset
  std::size_t line = 1;
  std::size_t line_start = 0;
  for (const std::size_t i : order) {
    const std::size_t wanted = indexes[i];
    // Up to the wanted byte, CRs before it included.
    while (offset < raw_.size() && (kept < wanted || raw_[offset] == '\r')) {
      if (raw_[offset] != '\r') ++kept;
      if (raw_[offset] == '\n') {
        ++line;
        line_start = offset + 1;
      }
      ++offset;
    }
    places[i] = {.offset = offset, .position = {.line = line, .column = offset - line_start + 1}};
  }
  return places;
}

Line ReadLine(std::string_view all, std::size_t begin, std::size_t seen_size) {
  const std::size_t found = all.find('\n', begin);
  const std::size_t end = found == std::string_view::npos ? all.size() : found;
  Line line;
  line.begin = begin;
  line.end = end;
  line.word = begin;
  while (line.word < end && IsWordSpace(all[line.word])) ++line.word;
  // A Ctrl-Z ends the word the scan reads.
  const std::size_t word_limit = line.word < seen_size ? std::min(end, seen_size) : end;
  line.word_end = WordEnd(all.substr(0, word_limit), line.word);
  line.meant_word = line.word;
  if (begin == 0 && all.substr(line.word).starts_with(kByteOrderMark)) line.meant_word += kByteOrderMark.size();
  line.key_end = line.word_end;
  ReadShape(line, all.substr(line.meant_word, line.word_end - std::min(line.word_end, line.meant_word)));
  return line;
}

}  // namespace yestral::check
