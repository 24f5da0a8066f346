// Lines and shapes: the checker reads a data file's words, lines and line
// ends through daydata's positional scan and DataFileText; these are the
// names it uses for what they report.
#pragma once

#include <cstddef>
#include <string_view>

#include "check.h"
#include "daydata/file_scan.h"

namespace yestral::check {

using daydata::kByteOrderMark;
using DataFileText = daydata::DataFileText;
using KeyShape = daydata::WordShape;
using KeyTail = daydata::KeyTail;
// A line of a data file, with offsets into its original bytes.
using Line = daydata::ScannedLine;

// The end of the word at `at`: the next whitespace byte, or the end.
std::size_t WordEnd(std::string_view bytes, std::size_t at);

std::string_view UpToNul(std::string_view bytes);

}  // namespace yestral::check
