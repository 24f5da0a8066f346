// Byte streams: files read a chunk at a time as they stand on disk, and
// written with every LF as CR LF.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include "file_identity.h"
#include "raw_file.h"

namespace yestral::platform {

// Read and write buffers start on a page boundary: the system copies into
// and out of such a buffer fastest, and a large allocation from the heap
// lands 16 bytes past one, where reads took four times as long.
inline constexpr std::size_t kBufferAlignment = 4096;
struct AlignedBufferFree {
  void operator()(char* bytes) const noexcept { ::operator delete[](bytes, std::align_val_t{kBufferAlignment}); }
};
using AlignedBuffer = std::unique_ptr<char[], AlignedBufferFree>;
// A buffer of `size` bytes (at least one), left as it comes.
inline AlignedBuffer MakeAlignedBuffer(std::size_t size) {
  return AlignedBuffer(static_cast<char*>(::operator new[](std::max<std::size_t>(size, 1),
                                                           std::align_val_t{kBufferAlignment})));
}

// Reads a file, or bytes in memory, a chunk at a time, each chunk as it
// stands on disk: what the bytes mean is the reader's business (daydata's
// DOS text stream reads data files through this one).
class ByteInput {
 public:
  static constexpr std::size_t kDefaultCapacity = std::size_t{128} * 1024;

  explicit ByteInput(std::size_t capacity = kDefaultCapacity);
  ~ByteInput();
  ByteInput(const ByteInput&) = delete;
  ByteInput& operator=(const ByteInput&) = delete;

  // Opens an existing file for reading from its start. Where the directory
  // has no entry of exactly that name, one that differs only in ASCII letter
  // case is opened (YEST.JUN for yest.jun). Fails for a missing or unreadable
  // file, for a directory, and when this stream is still open.
  bool Open(const std::string& name);
  // Reads from a file this layer has opened already (the configuration
  // search opens what it checks); false for none or while still open.
  bool Open(RawFilePtr file);
  // With `wanted`, a regular file of more than two read-ahead blocks that
  // this stream opens from now on is read ahead: a second thread reads the
  // next blocks while the caller searches this one. The bytes are the same
  // either way, in chunks of up to a block.
  void SetReadAhead(bool wanted) { read_ahead_wanted_ = wanted; }
  // Reads from memory instead of a file; for tests and tools.
  void OpenBytes(std::string_view bytes);
  void Close();
  [[nodiscard]] bool IsOpen() const { return open_; }
  // Which file the stream reads, its size and when it was last written, as
  // they were when it was opened; nothing for bytes in memory and for
  // anything but a regular file. The stamps of two opens alike say the file
  // was not changed between them.
  [[nodiscard]] std::optional<FileStamp> Stamp() const;
  // True once a read from the file has failed (a failing disk, say); the
  // stream then offers no more bytes, as at the end of the file.
  [[nodiscard]] bool ReadFailed() const { return read_failed_; }

  // Reads on from `offset` of the file: the next chunk starts there. False
  // for bytes in memory and where the system cannot seek.
  bool SeekTo(std::uint64_t offset);
  // Reads `size` bytes from `offset` of the open file into `buffer`, without
  // moving the stream: fewer only at the end of the file, -1 on a read error
  // (which ReadFailed does not remember). Safe from several threads at once,
  // for the workers that read parts of one file side by side.
  std::ptrdiff_t ReadAt(std::uint64_t offset, char* buffer, std::size_t size) const;

  // The next bytes of the file (at most the capacity, or a read-ahead
  // block), in a buffer of the stream's that the caller may change in place
  // until the next call; empty at the end of the file and after a failed read.
  std::span<char> ReadChunk();

 private:
  class ReadAhead;

  AlignedBuffer buffer_;
  std::size_t capacity_;
  bool open_ = false;
  bool read_ahead_wanted_ = false;
  bool read_ahead_due_ = false;  // the file open is to be read ahead, from its first read
  std::unique_ptr<ReadAhead> read_ahead_;
  bool at_end_ = true;  // no more bytes will come from the source
  bool read_failed_ = false;
  RawFilePtr file_;
  std::string_view memory_;  // the source when opened on bytes
};

// Writes a file with every LF as CR LF, the line end of the bulletin and of
// the program's messages, unless told otherwise. Output is buffered and
// every failure is remembered, so a caller checks once, at Close.
class OutputStream {
 public:
  static constexpr std::size_t kDefaultCapacity = std::size_t{64} * 1024;

  explicit OutputStream(std::size_t capacity = kDefaultCapacity);
  ~OutputStream();
  OutputStream(const OutputStream&) = delete;
  OutputStream& operator=(const OutputStream&) = delete;

  // Creates the file, or empties an existing one, in a single open, before
  // anything is written: a stream stopped at any point leaves the old file
  // (stopped before the open) or a beginning of the new bytes. Fails
  // for an empty name, a missing directory, a directory, a FIFO or socket,
  // a file that is read-only (one with no write permission bit, even for
  // root), and a file that is one of `keep`, whether reached by `name` itself
  // or by its letter-case fallback; an existing file is then left as it was.
  // A character device (a terminal, /dev/null) is written as it is.
  bool Create(const std::string& name, std::span<const FileIdentity> keep = {});
  // Writes to standard output (or standard error) instead of a file.
  void AttachStandardOutput();
  void AttachStandardError();
  [[nodiscard]] bool IsOpen() const { return open_; }

  // With line_feeds_only, LF stays LF (for reading in a pipe).
  void SetLineFeedsOnly(bool line_feeds_only) { line_feeds_only_ = line_feeds_only; }

  void Write(std::string_view bytes);
  // Writes `bytes` as they are, their line ends made already.
  void WriteAsIs(std::string_view bytes);
  // Writes `first`, `second` and a line end, as three calls of Write would,
  // in one step when they fit in the buffer.
  void WriteLine(std::string_view first, std::string_view second);
  // True once a create, write or flush has failed.
  [[nodiscard]] bool Failed() const { return failed_; }
  // Writes out the buffer and closes; true when everything reached the file.
  bool Close();

 private:
  void Attach(RawFilePtr file);
  void Put(char byte);
  void Flush();

  AlignedBuffer buffer_;
  std::size_t capacity_;
  std::size_t used_ = 0;
  bool open_ = false;
  bool failed_ = false;
  bool line_feeds_only_ = false;
  RawFilePtr file_;
};

}  // namespace yestral::platform
