// The keyed line scan run two ways on the same bytes, for the tests and the
// fuzzer: through the real stream and search, with a buffer of a given size,
// and as a plain byte-at-a-time reading of the record format.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "daydata/daydata.h"

namespace yestral::testing {

struct ScanResult {
  std::vector<std::string> texts;
  daydata::ScanEnd end = daydata::ScanEnd::kEndOfFile;
  std::string unread;  // what the input still held after the scan

  bool operator==(const ScanResult&) const = default;
};

inline ScanResult ScanWithBuffer(std::string_view bytes, std::string_view key, std::size_t capacity) {
  daydata::DosTextStream input(capacity);
  input.OpenBytes(bytes);
  ScanResult result;
  std::string text;
  result.end =
      daydata::ScanKeyedLines(input, key, text, [&result](const std::string& found) { result.texts.push_back(found); });
  for (auto rest = input.Look(); !rest.empty(); rest = input.Look()) {
    result.unread.append(rest.data(), rest.size());
    input.Consume(rest.size());
  }
  return result;
}

// The scan exactly as the format is written, over the whole file at once:
// the DOS text rules first, then words, keys and texts.
inline ScanResult ReferenceScan(std::string_view file, std::string_view key) {
  std::string bytes;
  for (const char byte : file) {
    if (byte == daydata::kCtrlZ) break;
    if (byte != '\r') bytes += byte;
  }
  ScanResult result;
  std::size_t at = 0;
  for (;;) {
    while (at < bytes.size() && daydata::IsWordSpace(bytes[at])) ++at;
    if (at == bytes.size()) break;
    const std::size_t word_begin = at;
    while (at < bytes.size() && !daydata::IsWordSpace(bytes[at])) ++at;
    const std::string word = bytes.substr(word_begin, at - word_begin);
    if (word.front() == daydata::kEndWordInitial) {
      result.end = daydata::ScanEnd::kEndWord;
      at = word_begin;
      break;
    }
    if (word.substr(0, word.find('\0')) != key) continue;
    std::string text;
    while (at < bytes.size() && bytes[at] != '\n' && text.size() < daydata::kTextLimit) text += bytes[at++];
    if (at < bytes.size() && text.size() < daydata::kTextLimit) ++at;  // the line feed
    result.texts.push_back(text);
  }
  result.unread = bytes.substr(at);
  return result;
}

}  // namespace yestral::testing
