// The vector search behind SharedWordStarts: where in a chunk a word may
// begin a record of one of two keys alike after their initials, or begins
// the end word. Built for each instruction set that can serve it, the best
// the processor has chosen when first used.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace yestral::daydata {

// What is looked for: a byte after whitespace (IsWordSpace) that is
// `initials[k]` followed by `tail` (bytes past the chunk's end taken to
// match), or is the end word's initial.
struct WordStartPattern {
  std::string_view initials;  // one or two bytes
  std::string_view tail;      // two bytes or more
};

// Appends to `offsets[k]` where in (begin, begin + size) the words of
// `initials[k]` and the end words begin, from `begin`, in order; an end word
// goes to every list. In the same pass it looks for what the DOS text rules
// change (ChangedByDosRules: a Ctrl-Z, or a CR without an LF after it, the
// last byte being followed by unread ones) and returns whether any of
// [begin, begin + size) is such a byte; the offsets are those of the bytes
// as they stand.
using WordStartSearch = bool (*)(const char* begin, std::size_t size, const WordStartPattern& pattern,
                                 std::span<std::vector<std::uint32_t>> offsets);

// Whether the `count` bytes at `a` and at `b` are alike, for the few bytes
// of a key, where a call of memcmp costs more than the comparing.
inline bool SameFewBytes(const char* a, const char* b, std::size_t count) {
  for (std::size_t at = 0; at < count; ++at) {
    if (a[at] != b[at]) return false;
  }
  return true;
}

// The search built for the best instruction set this processor has.
WordStartSearch BestWordStartSearch();

// One build of the search, named by its instruction set, and whether this
// processor can run it.
struct WordStartSearchBuild {
  std::string_view name;
  WordStartSearch search;
  bool usable;
};

// Every build of the search compiled into the program, the best first, so
// that the tests can hold each one the processor runs to the same results
// and name the ones it cannot run.
std::vector<WordStartSearchBuild> CompiledWordStartSearches();

// Every build of the search this processor can run, the best first.
std::vector<WordStartSearch> UsableWordStartSearches();

}  // namespace yestral::daydata
