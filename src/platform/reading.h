// What every program reads whole: a file already open, to its end. Shared
// by the readers here and the replacing code of the data tools.
#pragma once

#include <cstddef>
#include <cstdint>

#include "raw_file.h"
#include "whole_files.h"

namespace yestral::platform {

// Reads the open regular file of `size` bytes (as its status told) to its
// end into `result`: kRead, kTooLarge past `limit`, or kReadError.
void ReadToEnd(RawFile& file, std::uint64_t size, std::size_t limit, FileBytes& result);

}  // namespace yestral::platform
