// The checker's keys: those some date scans a file of a role for, as the
// positional scan numbers them.
#pragma once

#include "check.h"
#include "daydata/file_scan.h"

namespace yestral::check {

using DateKey = daydata::DateKey;
using KeySet = daydata::ScanKeys;

// The keys some date scans a file of `role` for.
KeySet KeysFor(const FileRole& role);

}  // namespace yestral::check
