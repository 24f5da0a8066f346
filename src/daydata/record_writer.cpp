// The record writer: records that the keyed line scan reads back as meant.
#include "daydata.h"

namespace yestral::daydata {

// A first cut: one record, nothing changed.
bool IsDateKey(std::string_view /*word*/) { return false; }

WrittenRecords WriteRecord(std::string_view key, std::string_view text, const RecordWriteOptions& options) {
  WrittenRecords written;
  if (text.empty()) return written;
  written.pieces.push_back(" " + std::string(text));
  written.lines = std::string(key) + written.pieces.back() + std::string(options.line_end);
  return written;
}

}  // namespace yestral::daydata
