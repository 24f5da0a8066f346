// The change that makes a record line show as meant, where its meaning is
// clear: the key spelled as a key, the text as the record writer writes it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "check.h"
#include "daydata/daydata.h"
#include "lines.h"
#include "scan_reading.h"

namespace yestral::check {

daydata::NoBreakSpace NoBreakSpaceOf(Encoding encoding);

// Bytes [begin, end) of DosText::all() replaced by `bytes`.
struct LineFix {
  std::size_t begin = 0;
  std::size_t end = 0;
  std::string bytes;
  bool to_line_end = false;  // `end` is the line's end: its CRs before the line feed stay
  std::string description;
};

// The fix of `line` (a key of `keys`) of `all`, whose scanned part ends at
// `seen_size`; nothing when the line shows as meant already.
std::optional<LineFix> FixRecordLine(const Line& line, std::string_view all, std::size_t seen_size, const KeySet& keys,
                                     const daydata::RecordWriteOptions& options);

}  // namespace yestral::check
