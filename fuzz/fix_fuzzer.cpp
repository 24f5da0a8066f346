// Fuzzes yestral-check --fix on files made of the format's traps, by what
// it promises (fix_properties.h).
//
// The input's first byte chooses how it becomes a file: as it stands, or as
// a row of trap pieces, one for each byte that follows, so that short inputs
// reach the traps the format is known for.
#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fix_properties.h"

namespace {

using namespace yestral;

// The pieces a file is made of: keys of both kinds, end words, CRs inside
// words and texts, line ends of every kind, byte order marks and no-break
// spaces before keys, NUL bytes, a Ctrl-Z, glued and lower-case keys,
// words that a record writer has to join, and a text long enough to be cut.
constexpr std::array<std::string_view, 48> kPieces = {
    "S07",  "B07",  "S08",  "W0607", "W0608", "z",     "zoo",   " ",      "\t",    "\n",     "\r\n",   "\r",
    "\r\r", "S0\r7", "n\rumber", "Mo\rzart", "\xEF\xBB\xBF", "\xC2\xA0", "\xA0", std::string_view("\0", 1), "\x1a",
    "s07",  "S07,", "S07:30", "S7",  "event", "the",   "of",    "Amadeus", "zart",  "x",      "\xC2\xA0zoo",
    "S07 a\rzebra", "#",  "W06\r07", "B0\r8", "S08 ", "\rS08 ", "\rz", " \r", "\r ", "Battle of Midway ends",
    "yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy", "S07 ", "\nS07 ", "\nz\n", "\nB07 ",
    "\xEF\xBB\xBFS07"};

std::string FileOf(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return {};
  const auto* bytes = reinterpret_cast<const char*>(data);
  if ((data[0] & 1U) == 0) return std::string(bytes + 1, size - 1);
  std::string file;
  for (std::size_t i = 1; i < size; ++i) file += kPieces[data[i] % kPieces.size()];
  return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes = FileOf(data, size);
  using fix_properties::FixBreaksAPromise;
  if (!FixBreaksAPromise(bytes, {.kind = daydata::DataFileKind::kDay, .month = 6}, daydata::DataFileKind::kDay).empty() ||
      !FixBreaksAPromise(bytes, {.kind = daydata::DataFileKind::kWitticism, .month = std::nullopt},
                         daydata::DataFileKind::kWitticism)
           .empty()) {
    std::abort();
  }
  return 0;
}
