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


// Bytes [begin, end) of the file, as on disk, replaced by `bytes`; a line's
// CRs before its line feed stay.
struct LineFix {
  std::size_t begin = 0;
  std::size_t end = 0;
  std::string bytes;
  Message description;
};

// Whether a record's text holds a word that would end the scan or match a
// key of `keys`, or is longer than the scan takes.
bool NeedsWriter(std::string_view text, const KeySet& keys);

// The fix of `line` (a key of `keys`) of `text`; nothing when the line shows
// as meant already.
std::optional<LineFix> FixRecordLine(const Line& line, const DataFileText& text, const KeySet& keys,
                                     const daydata::RecordWriteOptions& options);

}  // namespace yestral::check
