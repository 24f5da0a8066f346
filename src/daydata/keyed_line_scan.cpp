// The keyed line scan; the record format it reads is described in daydata.h.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <numeric>

#include "daydata.h"

namespace yestral::daydata {
namespace {

// A byte that can begin a word that matters: the key's initial followed by
// its second byte, or the end word's initial. Written without branches so
// that the compiler turns the loop below into vector instructions.
struct WordStartFilter {
  unsigned char initial;
  unsigned char second;
  bool any_second;  // true for a key of one byte

  [[nodiscard]] bool Passes(unsigned char before, unsigned char byte, unsigned char after) const {
    const bool space_before = (before == ' ') | (static_cast<unsigned char>(before - '\t') <= '\r' - '\t');
    const bool key_start = (byte == initial) & ((after == second) | any_second);
    return space_before & (key_start | (byte == static_cast<unsigned char>(kEndWordInitial)));
  }
};

// The first byte in [from, end) that begins a word and may be the key or is
// the end word; `end` when there is none. A byte begins a word when
// whitespace stands before it, and `from` does when `from_starts_word`.
const char* FindWordThatMatters(const char* from, const char* end, bool from_starts_word, std::string_view key) {
  if (from == end) return end;
  if (from_starts_word && (*from == key.front() || *from == kEndWordInitial)) return from;
  const WordStartFilter filter{static_cast<unsigned char>(key.front()),
                               static_cast<unsigned char>(key.size() > 1 ? key[1] : '\0'), key.size() == 1};
  // Blocks of bytes with a byte before and after each, tested all at once
  // into one flag byte each; the flags are then looked at eight at a time.
  constexpr std::size_t kBlock = 64;
  const auto* at = reinterpret_cast<const unsigned char*>(from) + 1;
  const auto* const stop = reinterpret_cast<const unsigned char*>(end);
  for (; static_cast<std::size_t>(stop - at) > kBlock; at += kBlock) {
    const unsigned char* const before = at - 1;
    const unsigned char* const after = at + 1;
    std::array<unsigned char, kBlock> flags{};
    for (std::size_t i = 0; i < kBlock; ++i) {
      flags[i] = static_cast<unsigned char>(filter.Passes(before[i], at[i], after[i]));
    }
    std::array<std::uint64_t, kBlock / 8> groups{};
    std::memcpy(groups.data(), flags.data(), kBlock);
    if (std::accumulate(groups.begin(), groups.end(), std::uint64_t{0}, std::bit_or<>()) == 0) continue;
    for (std::size_t i = 0; i < kBlock; ++i) {
      if (flags[i] != 0) return reinterpret_cast<const char*>(at + i);
    }
  }
  for (; at < stop; ++at) {
    // The last byte's successor is still unread: take it to be the key's.
    const unsigned char after = at + 1 < stop ? at[1] : filter.second;
    if (filter.Passes(at[-1], at[0], after)) return reinterpret_cast<const char*>(at);
  }
  return end;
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

// What the search of one chunk of input found.
enum class ChunkOutcome {
  kEndWord,      // the end word is the next unread byte
  kPassedOver,   // the chunk held nothing more: all of it is consumed
  kKeyAtBorder,  // the next unread byte begins a word that may be the key, but
                 // the chunk ends before that can be decided
};

// Searches the bytes Look offers for key words and the end word, taking the
// texts of the records that lie wholly inside them, so that the common case
// costs no call per byte or per word.
ChunkOutcome ScanChunk(platform::InputStream& input, std::string_view key, bool& next_starts_word,
                       std::string& text, const std::function<void(const std::string&)>& on_match) {
  const std::span<const char> bytes = input.Look();
  const char* const begin = bytes.data();
  const char* const end = begin + bytes.size();
  const char* at = begin;  // the first byte not yet passed over
  bool at_starts_word = next_starts_word;
  for (;;) {
    const char* const word = FindWordThatMatters(at, end, at_starts_word, key);
    if (word == end) {
      next_starts_word = at == end ? at_starts_word : IsWordSpace(end[-1]);
      input.Consume(bytes.size());
      return ChunkOutcome::kPassedOver;
    }
    if (*word == kEndWordInitial) {
      input.Consume(static_cast<std::size_t>(word - begin));
      return ChunkOutcome::kEndWord;
    }
    const auto available = static_cast<std::size_t>(end - word);
    const std::size_t compared = std::min(available, key.size());
    if (!std::equal(word + 1, word + compared, key.begin() + 1)) {
      at = word + 1;
      at_starts_word = false;
      continue;
    }
    // The stream decides a word cut by the chunk's end, and passes over the
    // rest of a word that has a NUL right after the key.
    if (available == compared || word[compared] == '\0') {
      at = word;
      break;
    }
    if (!IsWordSpace(word[compared])) {
      at = word + compared;
      at_starts_word = false;
      continue;
    }
    const char* const text_begin = word + compared;
    const std::size_t room = std::min(kTextLimit, static_cast<std::size_t>(end - text_begin));
    const auto* line_feed = static_cast<const char*>(std::memchr(text_begin, '\n', room));
    if (line_feed == nullptr && room < kTextLimit) {
      at = word;  // the text goes on in the next chunk
      break;
    }
    const char* const text_end = line_feed != nullptr ? line_feed : text_begin + room;
    text.assign(text_begin, text_end);
    on_match(text);
    at = line_feed != nullptr ? line_feed + 1 : text_end;
    at_starts_word = true;
  }
  input.Consume(static_cast<std::size_t>(at - begin));
  return ChunkOutcome::kKeyAtBorder;
}

}  // namespace

ScanEnd ScanKeyedLines(platform::InputStream& input, std::string_view key, std::string& text,
                       const std::function<void(const std::string&)>& on_match) {
  // Whether the next unread byte begins a word if it is not whitespace: true
  // at the start, after whitespace, and after a taken text, even one cut at
  // the limit in the middle of a word.
  bool next_starts_word = true;
  for (;;) {
    if (input.Look().empty()) return ScanEnd::kEndOfFile;
    switch (ScanChunk(input, key, next_starts_word, text, on_match)) {
      case ChunkOutcome::kEndWord:
        return ScanEnd::kEndWord;
      case ChunkOutcome::kPassedOver:
        continue;
      case ChunkOutcome::kKeyAtBorder:
        break;
    }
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
