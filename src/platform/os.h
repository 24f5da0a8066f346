// Raw file operations that each operating system fills in; used only by the
// portable DOS text streams of this layer.
#pragma once

#include <cstddef>
#include <string>

#include "platform.h"

namespace yestral::platform::os {

// Null when the file is missing, unreadable or a directory.
RawFilePtr OpenForReading(const std::string& name);
// Creates or empties the file; null on failure (see OutputStream::Create).
RawFilePtr CreateForWriting(const std::string& name);
// Standard output in binary mode; closing the returned file leaves it open.
RawFilePtr StandardOutput();
RawFilePtr StandardError();

// Bytes read into `buffer`: 0 at the end of the file, -1 on a read error.
std::ptrdiff_t ReadSome(RawFile& file, char* buffer, std::size_t size);
// Writes all `size` bytes; false on any failure.
bool WriteAll(RawFile& file, const char* bytes, std::size_t size);
// Closes the file; false when the close reported an error.
bool Close(RawFilePtr file);

}  // namespace yestral::platform::os
