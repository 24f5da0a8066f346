// The DOS text stream: the rules of dos_text.h applied to the chunks the
// platform's byte stream reads.
#include "dos_text.h"
#include "processor_features.h"

#include <algorithm>
#include <cstring>

namespace yestral::daydata {
namespace {

// Removes every CR from the `size` bytes at `data`; returns the new size.
std::size_t DropCarriageReturns(char* data, std::size_t size) {
  char* const end = data + size;
  char* write = static_cast<char*>(std::memchr(data, kCarriageReturn, size));
  if (write == nullptr) return size;
  const char* read = write + 1;
  while (read < end) {
    const auto* next = static_cast<const char*>(std::memchr(read, kCarriageReturn, static_cast<std::size_t>(end - read)));
    const char* stop = next != nullptr ? next : end;
    const auto run = static_cast<std::size_t>(stop - read);
    std::memmove(write, read, run);
    write += run;
    read = stop + 1;
  }
  return static_cast<std::size_t>(write - data);
}

// Whether a CR among the `size` bytes at `data` is followed by anything but
// an LF, or, with `kOrCtrlZ`, whether a Ctrl-Z stands among them (the last
// byte excepted in both): ChangedByDosRules of each byte but the last,
// written without branches, so that the compiler turns the loop into vector
// instructions: DOS text holds a CR on every line. The tests are masks of
// all ones or none, as vector comparisons give them, which spares the
// compiler turning them into 1 and 0.
template <bool kOrCtrlZ>
[[gnu::always_inline]] inline bool FindLoneCarriageReturn(const char* data, std::size_t size) {
  const auto mask = [](bool test) { return static_cast<unsigned char>(-static_cast<int>(test)); };
  unsigned char found = 0;
  for (std::size_t at = 0; at + 1 < size; ++at) {
    const unsigned char lone = mask(data[at] == kCarriageReturn) & static_cast<unsigned char>(~mask(data[at + 1] == '\n'));
    found |= kOrCtrlZ ? static_cast<unsigned char>(lone | mask(data[at] == kCtrlZ)) : lone;
  }
  return found != 0;
}

// Each case is built for the baseline processor and, where it can be, for
// AVX2, the build picked once by what the processor has.
template <bool kOrCtrlZ>
bool FindLoneCarriageReturnBaseline(const char* data, std::size_t size) {
  return FindLoneCarriageReturn<kOrCtrlZ>(data, size);
}
#if YESTRAL_HAS_AVX2_BUILD
template <bool kOrCtrlZ>
YESTRAL_AVX2_BUILD bool FindLoneCarriageReturnAvx2(const char* data, std::size_t size) {
  return FindLoneCarriageReturn<kOrCtrlZ>(data, size);
}
#endif
template <bool kOrCtrlZ>
bool FindLoneCarriageReturnBest(const char* data, std::size_t size) {
#if YESTRAL_HAS_AVX2_BUILD
  static const auto best =
      Processor().avx2 ? &FindLoneCarriageReturnAvx2<kOrCtrlZ> : &FindLoneCarriageReturnBaseline<kOrCtrlZ>;
  return best(data, size);
#else
  return FindLoneCarriageReturnBaseline<kOrCtrlZ>(data, size);
#endif
}
bool HasLoneCarriageReturnOrCtrlZ(const char* data, std::size_t size) {
  return FindLoneCarriageReturnBest<true>(data, size);
}
bool HasLoneCarriageReturn(const char* data, std::size_t size) { return FindLoneCarriageReturnBest<false>(data, size); }

}  // namespace

DosTextChunk ApplyDosRulesInPlace(char* data, std::size_t size) {
  DosTextChunk chunk{.size = size, .ends_file = false, .line_end_crs = true};
  // The common case, a chunk of DOS or Unix text without Ctrl-Z, is settled
  // by one pass; for Unix text, without a CR, by two plain searches, which
  // cost less than the test of each CR's next byte.
  const bool plain = std::memchr(data, kCarriageReturn, size) == nullptr
                         ? size > 0 && std::memchr(data, kCtrlZ, size) == nullptr
                         : data[size - 1] != kCtrlZ && !HasLoneCarriageReturnOrCtrlZ(data, size);
  if (!plain) {
    if (const void* ctrl_z = std::memchr(data, kCtrlZ, size)) {
      chunk.size = static_cast<std::size_t>(static_cast<const char*>(ctrl_z) - data);
      chunk.ends_file = true;
    }
  }
  while (chunk.size > 0 && data[chunk.size - 1] == kCarriageReturn) --chunk.size;
  if (!plain && HasLoneCarriageReturn(data, chunk.size)) {
    chunk.size = DropCarriageReturns(data, chunk.size);
    chunk.line_end_crs = false;
  }
  return chunk;
}

bool DosTextStream::Opened() {
  chunk_ = {};
  begin_ = 0;
  at_end_ = false;
  line_end_crs_ = false;
  dos_rules_pending_ = false;
  return true;
}

bool DosTextStream::SeekTo(std::uint64_t offset) {
  if (!bytes_.SeekTo(offset)) return false;
  return Opened();
}

void DosTextStream::Close() {
  bytes_.Close();
  chunk_ = {};
  begin_ = 0;
  at_end_ = true;
  dos_rules_pending_ = false;
}

bool DosTextStream::Refill(bool apply_dos_rules) {
  chunk_ = {};
  begin_ = 0;
  line_end_crs_ = false;
  dos_rules_pending_ = false;
  while (!at_end_ && chunk_.empty()) {
    const std::span<char> read = bytes_.ReadChunk();
    if (read.empty()) {
      at_end_ = true;
      break;
    }
    if (!apply_dos_rules) {
      dos_rules_pending_ = true;
      line_end_crs_ = true;
      chunk_ = read;
      break;
    }
    const DosTextChunk chunk = ApplyDosRulesInPlace(read.data(), read.size());
    if (chunk.ends_file) at_end_ = true;
    line_end_crs_ = chunk.line_end_crs;
    chunk_ = read.first(chunk.size);
  }
  return !chunk_.empty();
}

std::span<const char> DosTextStream::LookBeforeDosRules() {
  if (Consumed() && !Refill(false)) return {};
  return Rest();
}

std::span<const char> DosTextStream::ApplyDosRules() {
  if (dos_rules_pending_) {
    dos_rules_pending_ = false;
    const DosTextChunk chunk = ApplyDosRulesInPlace(chunk_.data() + begin_, chunk_.size() - begin_);
    if (chunk.ends_file) at_end_ = true;
    line_end_crs_ = chunk.line_end_crs;
    chunk_ = chunk_.first(begin_ + chunk.size);
  }
  return LookKeepingLineEndCrs();
}

std::span<const char> DosTextStream::Look() {
  if (dos_rules_pending_) (void)ApplyDosRules();
  if (Consumed() && !Refill()) return {};
  // Every CR left is followed by an LF, so the span cannot become empty.
  if (line_end_crs_) {
    chunk_ = chunk_.first(begin_ + DropCarriageReturns(chunk_.data() + begin_, chunk_.size() - begin_));
    line_end_crs_ = false;
  }
  return Rest();
}

std::span<const char> DosTextStream::LookKeepingLineEndCrs() {
  if (dos_rules_pending_) return ApplyDosRules();
  if (Consumed() && !Refill()) return {};
  return Rest();
}

void DosTextStream::ReadBoundedLine(std::string& out, std::size_t limit) {
  out.clear();
  while (out.size() < limit) {
    const std::span<const char> bytes = LookKeepingLineEndCrs();
    if (bytes.empty()) return;
    const std::size_t take = std::min(limit - out.size(), bytes.size());
    // A byte range, not a string: no terminator is meant to be found.
    // NOLINTNEXTLINE(bugprone-not-null-terminated-result)
    if (const void* found = std::memchr(bytes.data(), '\n', take)) {
      const auto length = static_cast<std::size_t>(static_cast<const char*>(found) - bytes.data());
      const bool line_end_cr = length > 0 && bytes[length - 1] == kCarriageReturn;
      out.append(bytes.data(), length - (line_end_cr ? 1 : 0));
      Consume(length + 1);
      return;
    }
    // Without an LF among them, a CR can only be the last of these bytes,
    // with the LF right after it; the CR is dropped and the LF read next.
    const bool line_end_cr = bytes[take - 1] == kCarriageReturn;
    out.append(bytes.data(), take - (line_end_cr ? 1 : 0));
    Consume(take);
  }
}

}  // namespace yestral::daydata
