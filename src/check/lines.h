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

using daydata::HoldsNul;
using daydata::UpToNul;
using daydata::WordEnd;

}  // namespace yestral::check
