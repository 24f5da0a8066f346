// The keyed line scan; the record format it reads is described in daydata.h.
#include <algorithm>
#include <cstring>

#include "daydata.h"

namespace yestral::daydata {
namespace {

constexpr char kEndWordInitial = 'z';

constexpr bool IsWordSpace(char byte) { return byte == ' ' || (byte >= '\t' && byte <= '\r'); }

const char* Find(const char* from, const char* end, char byte) {
  const void* found = std::memchr(from, byte, static_cast<std::size_t>(end - from));
  return found != nullptr ? static_cast<const char*>(found) : end;
}

// The first byte in [begin, end) that starts a word and is the key's initial
// or the end word's; `end` when there is none. Only those two kinds of word
// can matter, so everything else is passed over by memchr at memory speed.
const char* FindWordThatMatters(const char* begin, const char* end, bool begin_starts_word, char key_initial) {
  const char* next_key = Find(begin, end, key_initial);
  const char* next_end_word = Find(begin, end, kEndWordInitial);
  for (;;) {
    const char* candidate = std::min(next_key, next_end_word);
    if (candidate == end) return end;
    const bool starts_word = candidate == begin ? begin_starts_word : IsWordSpace(candidate[-1]);
    if (starts_word) return candidate;
    if (candidate == next_key) next_key = Find(candidate + 1, end, key_initial);
    if (candidate == next_end_word) next_end_word = Find(candidate + 1, end, kEndWordInitial);
  }
}

enum class WordMatch { kDiffers, kEqual, kEqualUpToNul };

// Compares the rest of the word being read with `rest`, the key without its
// initial. Leaves the first byte that decided the outcome unread.
WordMatch CompareRestOfWord(platform::InputStream& input, std::string_view rest) {
  std::size_t r = 0;  // position in `rest`
  for (;;) {
    const std::span<const char> bytes = input.Look();
    if (bytes.empty()) return r == rest.size() ? WordMatch::kEqual : WordMatch::kDiffers;
    std::size_t i = 0;
    while (i < bytes.size() && r < rest.size() && bytes[i] == rest[r]) {
      ++i;
      ++r;
    }
    input.Consume(i);
    if (i == bytes.size()) continue;
    if (r < rest.size()) return WordMatch::kDiffers;
    if (IsWordSpace(bytes[i])) return WordMatch::kEqual;
    return bytes[i] == '\0' ? WordMatch::kEqualUpToNul : WordMatch::kDiffers;
  }
}

// Passes over the rest of a word, however long.
void SkipRestOfWord(platform::InputStream& input) {
  for (;;) {
    const std::span<const char> bytes = input.Look();
    if (bytes.empty()) return;
    const auto space = std::find_if(bytes.begin(), bytes.end(), IsWordSpace);
    input.Consume(static_cast<std::size_t>(space - bytes.begin()));
    if (space != bytes.end()) return;
  }
}

}  // namespace

ScanEnd ScanKeyedLines(platform::InputStream& input, std::string_view key, std::string& text,
                       const std::function<void(const std::string&)>& on_match) {
  const char key_initial = key.front();
  // Whether the next unread byte begins a word if it is not whitespace: true
  // at the start, after whitespace, and after a taken text, even one cut at
  // the limit in the middle of a word.
  bool next_starts_word = true;
  for (;;) {
    const std::span<const char> bytes = input.Look();
    if (bytes.empty()) return ScanEnd::kEndOfFile;
    const char* const begin = bytes.data();
    const char* const end = begin + bytes.size();
    const char* const word = FindWordThatMatters(begin, end, next_starts_word, key_initial);
    if (word == end) {
      next_starts_word = IsWordSpace(end[-1]);
      input.Consume(bytes.size());
      continue;
    }
    input.Consume(static_cast<std::size_t>(word - begin));
    if (*word == kEndWordInitial) return ScanEnd::kEndWord;

    input.Consume(1);
    switch (CompareRestOfWord(input, key.substr(1))) {
      case WordMatch::kDiffers:
        next_starts_word = false;  // the unread byte is inside this word or whitespace
        continue;
      case WordMatch::kEqualUpToNul:
        SkipRestOfWord(input);
        break;
      case WordMatch::kEqual:
        break;
    }
    input.ReadBoundedLine(text, kTextLimit);
    on_match(text);
    next_starts_word = true;
  }
}

}  // namespace yestral::daydata
