// Whole files: read as they are on disk, and replaced through a staged copy.
#include <cstdint>
#include <memory>
#include <optional>

#include "dos_text.h"
#include "faults.h"
#include "os.h"
#include "scratch_file.h"
#include "whole_files.h"

namespace yestral::platform {
FileBytes ReadFileBytes(const std::string& name, std::size_t limit) {
  RawFilePtr file = os::OpenForReading(name);
  if (!file) return {.outcome = ReadOutcome::kCannotOpen, .bytes = {}, .name = {}, .failure = os::LastFailure()};
  return ReadFileBytes(std::move(file), limit, os::NameOnDisk(name));
}

FileBytes ReadFileBytes(RawFilePtr file, std::size_t limit, std::string name) {
  FileBytes result{.outcome = file ? ReadOutcome::kRead : ReadOutcome::kCannotOpen,
                   .bytes = {},
                   .name = std::move(name),
                   .failure = {}};
  if (!file) return result;
  // A regular file too large is told by its size, without reading it; the
  // size known, its bytes go into one allocation of that size. The reads
  // below still count: the file may grow while it is read.
  if (const std::optional<std::uint64_t> size = os::FileSize(*file)) {
    if (*size > limit) {
      return {.outcome = ReadOutcome::kTooLarge, .bytes = {}, .name = std::move(result.name), .failure = {}};
    }
    result.bytes.reserve(static_cast<std::size_t>(*size));
  }
  const AlignedBuffer buffer = MakeAlignedBuffer(InputStream::kDefaultCapacity);
  for (;;) {
    const std::ptrdiff_t got = ReadThroughSeam(*file, buffer.get(), InputStream::kDefaultCapacity);
    if (got == 0) break;
    if (got < 0) {
      return {.outcome = ReadOutcome::kReadError, .bytes = {}, .name = std::move(result.name),
              .failure = os::LastFailure()};
    }
    if (result.bytes.size() + static_cast<std::size_t>(got) > limit) {
      return {.outcome = ReadOutcome::kTooLarge, .bytes = {}, .name = std::move(result.name), .failure = {}};
    }
    result.bytes.append(buffer.get(), static_cast<std::size_t>(got));
  }
  // Nothing was written, so a failed close loses nothing.
  (void)os::Close(std::move(file));
  return result;
}

std::optional<StagedFile> StageFile(const std::string& name, std::string_view bytes) {
  if (FaultStrikes(Fault::kStage)) return std::nullopt;
  std::string replaced = os::ReplacedFile(name);
  std::optional<std::string> staged = os::WriteFileBeside(replaced, bytes);
  if (!staged) return std::nullopt;
  return StagedFile{.name = std::move(replaced), .staged_name = std::move(*staged)};
}

bool CommitStagedFile(const StagedFile& file) {
  if (FaultStrikes(Fault::kCommit)) return false;
  return os::RenameOver(file.staged_name, file.name);
}

void DiscardStagedFile(const StagedFile& file) { os::RemoveFile(file.staged_name); }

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
