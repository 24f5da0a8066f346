// The keyed line scan; the record format it reads is described in daydata.h.
// It reads DOS text with its line ends as they are: a CR before an LF counts
// as whitespace, and the texts taken leave it out.
#include <algorithm>
#include <array>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <functional>
#include <numeric>

#include "daydata.h"
#include "processor_features.h"
#include "word_starts.h"

namespace yestral::daydata {
namespace {

// The whitespace rule of IsWordSpace, written without branches for the loop
// below; the two agree on every byte.
constexpr bool IsWordSpaceWithoutBranches(unsigned char byte) {
  return (byte == ' ') | (static_cast<unsigned char>(byte - '\t') <= '\r' - '\t');
}
static_assert([] {
  for (int byte = 0; byte < 256; ++byte) {
    if (IsWordSpaceWithoutBranches(static_cast<unsigned char>(byte)) != IsWordSpace(static_cast<char>(byte))) {
      return false;
    }
  }
  return true;
}());

// A byte that can begin a word that matters: the key's first three bytes (as
// many as it has), or the end word's initial, after whitespace. Written
// without branches so that the compiler turns the loop below into vector
// instructions.
struct WordStartFilter {
  explicit WordStartFilter(std::string_view key)
      : initial(Byte(key, 0)), second(Byte(key, 1)), third(Byte(key, 2)), any_second(key.size() < 2),
        any_third(key.size() < 3) {}

  [[nodiscard]] bool Passes(unsigned char before, unsigned char byte, unsigned char after,
                            unsigned char after_next) const {
    const bool key_start = (byte == initial) & ((after == second) | any_second) & ((after_next == third) | any_third);
    return IsWordSpaceWithoutBranches(before) & (key_start | (byte == static_cast<unsigned char>(kEndWordInitial)));
  }

  static unsigned char Byte(std::string_view key, std::size_t at) {
    return static_cast<unsigned char>(at < key.size() ? key[at] : '\0');
  }

  unsigned char initial;
  unsigned char second;
  unsigned char third;
  bool any_second;  // the key is shorter than the bytes compared
  bool any_third;
};

// A looser test than WordStartFilter's for a key of three bytes or more,
// which every byte that passes that one passes too, and cheaper, for passing
// over the bytes between records: any byte up to a space counts as
// whitespace before (every whitespace byte is one, checked below). What it
// lets through is tested again exactly.
struct LooseWordStartFilter {
  explicit LooseWordStartFilter(std::string_view key)
      : initial(WordStartFilter::Byte(key, 0)), second(WordStartFilter::Byte(key, 1)),
        third(WordStartFilter::Byte(key, 2)) {}

  [[nodiscard]] bool Passes(unsigned char before, unsigned char byte, unsigned char after,
                            unsigned char after_next) const {
    const bool key_start = (byte == initial) & (after == second) & (after_next == third);
    return (before <= ' ') & (key_start | (byte == static_cast<unsigned char>(kEndWordInitial)));
  }

  unsigned char initial;
  unsigned char second;
  unsigned char third;
};
static_assert([] {
  for (int byte = 0; byte < 256; ++byte) {
    if (IsWordSpaceWithoutBranches(static_cast<unsigned char>(byte)) && byte > ' ') return false;
  }
  return true;
}());

// Bytes tested at once by the loose filter; and by the exact one, a part of
// such a block at a time, where the key is too short for the loose one.
constexpr std::size_t kLooseBlock = 256;
constexpr std::size_t kExactBlock = 64;

// The first byte of the kExactBlock bytes at `at` that passes the exact
// filter (with a byte before and two after each); nullptr when none does.
// Inlined, so that it is built for AVX2 with its caller.
[[gnu::always_inline]] inline const unsigned char* FirstPassingInBlock(const WordStartFilter& filter,
                                                                       const unsigned char* at) {
  const unsigned char* const before = at - 1;
  const unsigned char* const after = at + 1;
  const unsigned char* const after_next = at + 2;
  std::array<unsigned char, kExactBlock> flags{};
  for (std::size_t i = 0; i < kExactBlock; ++i) {
    flags[i] = static_cast<unsigned char>(filter.Passes(before[i], at[i], after[i], after_next[i]));
  }
  const auto* first = static_cast<const unsigned char*>(std::memchr(flags.data(), 1, kExactBlock));
  return first == nullptr ? nullptr : at + (first - flags.data());
}

// The first byte in [from, end) that begins a word and may be the key or is
// the end word; `end` when there is none. A byte begins a word when
// whitespace stands before it, and `from` does when `from_starts_word`.
[[gnu::always_inline]] inline const char* FindWordThatMattersIn(const char* from, const char* end,
                                                                bool from_starts_word, std::string_view key) {
  if (from == end) return end;
  if (from_starts_word && (*from == key.front() || *from == kEndWordInitial)) return from;
  const WordStartFilter filter(key);
  // A key of fewer than three bytes has no third byte to compare loosely:
  // its blocks go straight to the exact test.
  const bool loose = key.size() >= 3;
  const LooseWordStartFilter loose_filter(key);
  // Blocks of bytes with a byte before and two after each, tested all at
  // once; only a block where some byte passes is tested again, to find
  // which.
  const auto* at = reinterpret_cast<const unsigned char*>(from) + 1;
  const auto* const stop = reinterpret_cast<const unsigned char*>(end);
  for (; static_cast<std::size_t>(stop - at) > kLooseBlock + 1; at += kLooseBlock) {
    if (loose) {
      const unsigned char* const before = at - 1;
      const unsigned char* const after = at + 1;
      const unsigned char* const after_next = at + 2;
      unsigned char any = 0;
      for (std::size_t i = 0; i < kLooseBlock; ++i) {
        any |= static_cast<unsigned char>(loose_filter.Passes(before[i], at[i], after[i], after_next[i]));
      }
      if (any == 0) continue;
      // Nearly always the first byte the loose test lets through is the
      // one: the bytes it lets through are found through flags, then tested
      // exactly one by one.
      std::array<unsigned char, kLooseBlock> flags{};
      for (std::size_t i = 0; i < kLooseBlock; ++i) {
        flags[i] = static_cast<unsigned char>(loose_filter.Passes(before[i], at[i], after[i], after_next[i]));
      }
      for (const unsigned char* flag = flags.data();;) {
        flag = static_cast<const unsigned char*>(
            std::memchr(flag, 1, static_cast<std::size_t>(flags.data() + kLooseBlock - flag)));
        if (flag == nullptr) break;
        const unsigned char* const byte = at + (flag - flags.data());
        if (filter.Passes(byte[-1], byte[0], byte[1], byte[2])) return reinterpret_cast<const char*>(byte);
        ++flag;
      }
      continue;
    }
    for (std::size_t part = 0; part < kLooseBlock; part += kExactBlock) {
      if (const unsigned char* const found = FirstPassingInBlock(filter, at + part)) {
        return reinterpret_cast<const char*>(found);
      }
    }
  }
  for (; at < stop; ++at) {
    // Bytes past the end are still unread: take them to be the key's.
    const unsigned char after = at + 1 < stop ? at[1] : filter.second;
    const unsigned char after_next = at + 2 < stop ? at[2] : filter.third;
    if (filter.Passes(at[-1], at[0], after, after_next)) return reinterpret_cast<const char*>(at);
  }
  return end;
}

// FindWordThatMattersIn, built for the baseline processor and, where it
// can be, for AVX2, the build picked once by what the processor has.
const char* FindWordThatMattersBaseline(const char* from, const char* end, bool from_starts_word, std::string_view key) {
  return FindWordThatMattersIn(from, end, from_starts_word, key);
}
#if YESTRAL_HAS_AVX2_BUILD
YESTRAL_AVX2_BUILD const char* FindWordThatMattersAvx2(const char* from, const char* end, bool from_starts_word,
                                                       std::string_view key) {
  return FindWordThatMattersIn(from, end, from_starts_word, key);
}
#endif
const char* FindWordThatMatters(const char* from, const char* end, bool from_starts_word, std::string_view key) {
#if YESTRAL_HAS_AVX2_BUILD
  static const auto best = Processor().avx2 ? &FindWordThatMattersAvx2 : &FindWordThatMattersBaseline;
  return best(from, end, from_starts_word, key);
#else
  return FindWordThatMattersBaseline(from, end, from_starts_word, key);
#endif
}

// Where a text taken from a chunk ends, and where reading goes on after it.
struct TextInChunk {
  bool whole = false;  // false when the text runs on past the chunk
  const char* end = nullptr;
  const char* next = nullptr;
};

// The text that starts at `begin`, in the chunk that ends at `end`. CRs in
// the chunk stand only before LFs, so the text holds none but perhaps one
// before its line feed, which is left out.
TextInChunk FindTextInChunk(const char* begin, const char* end) {
  const std::size_t room = std::min(kTextLimit, static_cast<std::size_t>(end - begin));
  if (const auto* line_feed = static_cast<const char*>(std::memchr(begin, '\n', room))) {
    const bool line_end_cr = line_feed != begin && line_feed[-1] == kCarriageReturn;
    return {.whole = true, .end = line_feed - (line_end_cr ? 1 : 0), .next = line_feed + 1};
  }
  if (room < kTextLimit) return {};
  const char* const limit = begin + kTextLimit;
  // A CR as the last byte of the limit has its LF right after it: the line
  // ends before the limit is reached.
  if (limit[-1] == kCarriageReturn) return {.whole = true, .end = limit - 1, .next = limit + 1};
  return {.whole = true, .end = limit, .next = limit};
}

}  // namespace

KeyedLineScanner::KeyedLineScanner(std::string_view key, std::string& text,
                                   std::function<void(const std::string&)> on_match)
    : key_(key), text_(text), on_match_(std::move(on_match)) {}

SharedWordStarts::SharedWordStarts(std::span<const std::string_view> keys) {
  assert(!keys.empty() && keys.size() <= 2 && keys.front().size() >= 3);
  tail_ = keys.front().substr(1);
  for (const std::string_view key : keys) {
    assert(key.substr(1) == tail_);
    initials_ += key.front();
  }
  offsets_.resize(initials_.size());
}

bool SharedWordStarts::Search(std::span<const char> bytes) {
  // A chunk's offsets fit in 32 bits: chunks are a stream's buffer.
  assert(bytes.size() <= UINT32_MAX);
  chunk_ = bytes;
  for (std::vector<std::uint32_t>& offsets : offsets_) offsets.clear();
  if (bytes.empty()) return false;
  return BestWordStartSearch()(bytes.data(), bytes.size(), {.initials = initials_, .tail = tail_}, offsets_);
}

std::span<const char> SharedWordStarts::FindInNextChunk(DosTextStream& input) {
  std::span<const char> bytes = input.LookBeforeDosRules();
  if (Search(bytes)) {
    bytes = input.ApplyDosRules();
    (void)Search(bytes);
  }
  return bytes;
}

std::span<const char> SharedWordStarts::FindInChunk(std::span<char> bytes, bool& ends_file) {
  ends_file = false;
  if (!Search(bytes)) return bytes;
  const DosTextChunk chunk = ApplyDosRulesInPlace(bytes.data(), bytes.size());
  ends_file = chunk.ends_file;
  const std::span<const char> left = bytes.first(chunk.size);
  (void)Search(left);
  return left;
}

const std::vector<std::uint32_t>& SharedWordStarts::OffsetsFor(std::string_view key) const {
  assert(Serves(key));
  return offsets_[initials_.find(key.front())];
}

std::size_t SharedWordStarts::WordsFound() const {
  return std::accumulate(offsets_.begin(), offsets_.end(), std::size_t{0},
                         [](std::size_t found, const std::vector<std::uint32_t>& offsets) { return found + offsets.size(); });
}

bool SharedWordStarts::Serves(std::string_view key) const {
  return key.size() == tail_.size() + 1 && key.substr(1) == tail_ && initials_.find(key.front()) != std::string::npos;
}

std::size_t KeyedLineScanner::Feed(std::span<const char> bytes, const SharedWordStarts& starts) {
  assert(starts.Chunk().data() == bytes.data() && starts.Chunk().size() == bytes.size() && starts.Serves(key_));
  starts_ = &starts;
  next_start_ = 0;
  const std::size_t taken = Feed(bytes);
  starts_ = nullptr;
  return taken;
}

std::size_t KeyedLineScanner::Feed(std::span<const char> bytes) {
  const char* const begin = bytes.data();
  const char* const end = begin + bytes.size();
  for (const char* at = begin; at < end;) {
    switch (phase_) {
      case Phase::kSearching:
        at = Search(at, end);
        break;
      case Phase::kComparing:
        at = Compare(at, end);
        break;
      case Phase::kSkippingWord:
        at = std::find_if(at, end, IsWordSpace);
        if (at != end) {
          phase_ = Phase::kTakingText;
          text_.clear();
        }
        break;
      case Phase::kTakingText:
        at = TakeText(at, end);
        break;
      case Phase::kEnded:
        return static_cast<std::size_t>(at - begin);
    }
  }
  return bytes.size();
}

void KeyedLineScanner::Finish() {
  switch (phase_) {
    case Phase::kComparing:
      if (compared_ < key_.size()) break;
      text_.clear();
      Match();
      break;
    case Phase::kSkippingWord:
      text_.clear();
      Match();
      break;
    case Phase::kTakingText:
      Match();
      break;
    case Phase::kSearching:
    case Phase::kEnded:
      break;
  }
}

// Searches for key words and the end word, taking the texts of the records
// that lie wholly in [at, end), so that the common case costs no call per
// byte or per word. Where the bytes alone cannot settle a word that may be
// the key (it is cut by their end, a NUL follows the key, or its text runs
// on past them), the word is compared again from its second byte.
const char* KeyedLineScanner::Search(const char* at, const char* end) {
  bool at_starts_word = next_starts_word_;
  for (;;) {
    const char* const word = NextWordThatMatters(at, end, at_starts_word);
    if (word == end) {
      next_starts_word_ = at == end ? at_starts_word : IsWordSpace(end[-1]);
      return end;
    }
    if (*word == kEndWordInitial) {
      phase_ = Phase::kEnded;
      return word;
    }
    const auto available = static_cast<std::size_t>(end - word);
    const std::size_t compared = std::min(available, key_.size());
    if (!SameFewBytes(word + 1, key_.data() + 1, compared - 1)) {
      at = word + 1;
      at_starts_word = false;
      continue;
    }
    const bool settled_here = available > compared && word[compared] != '\0';
    if (settled_here && !IsWordSpace(word[compared])) {
      at = word + compared;
      at_starts_word = false;
      continue;
    }
    const TextInChunk found = settled_here ? FindTextInChunk(word + compared, end) : TextInChunk{};
    if (!found.whole) {
      phase_ = Phase::kComparing;
      compared_ = 1;
      return word + 1;
    }
    text_.assign(word + compared, found.end);
    on_match_(text_);
    at = found.next;
    at_starts_word = true;
  }
}

// FindWordThatMatters, or the same from the shared word starts.
const char* KeyedLineScanner::NextWordThatMatters(const char* at, const char* end, bool at_starts_word) {
  if (starts_ == nullptr) return FindWordThatMatters(at, end, at_starts_word, key_);
  if (at == end) return end;
  if (at_starts_word && (*at == key_.front() || *at == kEndWordInitial)) return at;
  const char* const begin = starts_->Chunk().data();
  const std::vector<std::uint32_t>& offsets = starts_->OffsetsFor(key_);
  for (; next_start_ < offsets.size(); ++next_start_) {
    const char* const word = begin + offsets[next_start_];
    if (word > at) return word;
  }
  return end;
}

// Compares the word being read with the rest of the key; the byte that
// decides is left to the phase it leads to. A CR before an LF ends the word
// as whitespace, as the LF after it would.
const char* KeyedLineScanner::Compare(const char* at, const char* end) {
  while (at < end && compared_ < key_.size() && *at == key_[compared_]) {
    ++at;
    ++compared_;
  }
  if (at == end) return end;
  if (compared_ == key_.size() && IsWordSpace(*at)) {
    phase_ = Phase::kTakingText;
    text_.clear();
  } else if (compared_ == key_.size() && *at == '\0') {
    phase_ = Phase::kSkippingWord;  // compared up to its first NUL: the rest of the word is passed over
  } else {
    phase_ = Phase::kSearching;
    next_starts_word_ = false;  // the byte is inside this word or whitespace
  }
  return at;
}

// Takes the text up to a line feed or kTextLimit bytes; a CR before the line
// feed is left out and does not count.
const char* KeyedLineScanner::TakeText(const char* at, const char* end) {
  const std::size_t look = std::min(kTextLimit - text_.size(), static_cast<std::size_t>(end - at));
  if (const auto* line_feed = static_cast<const char*>(std::memchr(at, '\n', look))) {
    const bool line_end_cr = line_feed != at && line_feed[-1] == kCarriageReturn;
    text_.append(at, line_feed - (line_end_cr ? 1 : 0));
    Match();
    return line_feed + 1;
  }
  // Without an LF among these bytes a CR can only be the last of them, with
  // its LF next: it is dropped, and the LF read next ends the text.
  const bool line_end_cr = at[look - 1] == kCarriageReturn;
  text_.append(at, look - (line_end_cr ? 1 : 0));
  if (text_.size() == kTextLimit) Match();
  return at + look;
}

void KeyedLineScanner::Match() {
  on_match_(text_);
  phase_ = Phase::kSearching;
  next_starts_word_ = true;
}

ScanEnd ScanKeyedLines(DosTextStream& input, std::string_view key, std::string& text,
                       const std::function<void(const std::string&)>& on_match) {
  KeyedLineScanner scanner(key, text, on_match);
  for (;;) {
    const std::span<const char> bytes = input.LookKeepingLineEndCrs();
    if (bytes.empty()) {
      scanner.Finish();
      return ScanEnd::kEndOfFile;
    }
    input.Consume(scanner.Feed(bytes));
    if (scanner.FoundEndWord()) return ScanEnd::kEndWord;
  }
}

}  // namespace yestral::daydata
