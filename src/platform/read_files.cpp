// Files read whole once they are open, and the program's scratch files:
// what the daily run needs of whole files.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>

#include "streams.h"
#include "os.h"
#include "reading.h"
#include "scratch_file.h"
#include "whole_files.h"

namespace yestral::platform {

void ReadToEnd(RawFile& file, std::uint64_t size, std::size_t limit, FileBytes& result) {
  // A file too large is told by its size, without reading it; the size
  // known, its bytes go into one allocation of that size. The reads below
  // still count: the file may grow while it is read.
  if (size > limit) {
    result.outcome = ReadOutcome::kTooLarge;
    return;
  }
  result.bytes.reserve(static_cast<std::size_t>(size));
  const AlignedBuffer buffer = MakeAlignedBuffer(ByteInput::kDefaultCapacity);
  for (;;) {
    const std::ptrdiff_t got = ReadThroughSeam(file, buffer.get(), ByteInput::kDefaultCapacity);
    if (got == 0) break;
    if (got < 0) {
      result.outcome = ReadOutcome::kReadError;
      result.failure = os::LastFailure();
      result.bytes.clear();
      return;
    }
    if (result.bytes.size() + static_cast<std::size_t>(got) > limit) {
      result.outcome = ReadOutcome::kTooLarge;
      result.bytes.clear();
      return;
    }
    result.bytes.append(buffer.get(), static_cast<std::size_t>(got));
  }
  result.outcome = ReadOutcome::kRead;
}

FileBytes ReadFileBytes(const std::string& name, std::size_t limit) {
  FileBytes result{.outcome = ReadOutcome::kCannotOpen, .bytes = {}, .name = os::NameOnDisk(name), .failure = {},
                   .replaced = {}, .state = std::nullopt};
  RawFilePtr file = os::OpenForReading(result.name);
  if (!file) {
    result.outcome = errno == ENOENT ? ReadOutcome::kMissing : ReadOutcome::kCannotOpen;
    // A FIFO, a socket or a device has no reason of the system's.
    result.failure = errno == 0 ? std::string("not a regular file") : os::LastFailure();
    return result;
  }
  const std::optional<FileStamp> stamp = os::StampAtOpen(*file);
  result.state = stamp;
  ReadToEnd(*file, stamp ? stamp->size : 0, limit, result);
  // Nothing was written, so a failed close loses nothing.
  (void)os::Close(std::move(file));
  return result;
}

FileBytes ReadFileBytes(RawFilePtr file, std::size_t limit, std::string name) {
  FileBytes result{.outcome = ReadOutcome::kCannotOpen, .bytes = {}, .name = std::move(name), .failure = {},
                   .replaced = {}, .state = std::nullopt};
  if (!file) return result;
  const std::optional<FileStamp> stamp = os::StampAtOpen(*file);
  ReadToEnd(*file, stamp ? stamp->size : 0, limit, result);
  (void)os::Close(std::move(file));
  return result;
}

// --- Scratch files ---------------------------------------------------------------
// The C library's temporary files: created so that no other user can open
// them, and removed when closed, however the program ends.

void ScratchFile::Closer::operator()(std::FILE* file) const noexcept { (void)std::fclose(file); }

void ScratchFile::Write(std::string_view bytes) {
  if (failed_ || bytes.empty()) return;
  if (!file_) file_.reset(std::tmpfile());
  failed_ = !file_ || std::fwrite(bytes.data(), 1, bytes.size(), file_.get()) != bytes.size();
}

void ScratchFile::Rewind() {
  if (!file_ || failed_) return;
  failed_ = std::fflush(file_.get()) != 0 || std::fseek(file_.get(), 0, SEEK_SET) != 0;
}

std::size_t ScratchFile::Read(char* out, std::size_t size) {
  if (!file_ || failed_) return 0;
  const std::size_t got = std::fread(out, 1, size, file_.get());
  if (got == 0 && std::ferror(file_.get()) != 0) failed_ = true;
  return got;
}

void ScratchFile::Clear() {
  file_.reset();
  failed_ = false;
}

}  // namespace yestral::platform
