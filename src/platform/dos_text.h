// DOS text streams: files read with CRs dropped and Ctrl-Z as the end, and
// written with every LF as CR LF.
#pragma once

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include "file_identity.h"
#include "raw_file.h"

namespace yestral::platform {

// Marks a function of vector loops that is also built for AVX2, the fitting
// build being picked when the program loads; only where the loader can pick
// (ELF on x86-64), elsewhere it is built once for the baseline processor.
// The thread sanitizer's build has one build of each: the loader's pick runs
// before that sanitizer's runtime is ready, and the program would crash at
// load.
#if defined(__SANITIZE_THREAD__)
#define YESTRAL_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define YESTRAL_THREAD_SANITIZER 1
#endif
#endif
#if defined(__x86_64__) && defined(__ELF__) && !defined(YESTRAL_THREAD_SANITIZER)
#define YESTRAL_ALSO_FOR_AVX2 __attribute__((target_clones("avx2", "default")))
#else
#define YESTRAL_ALSO_FOR_AVX2
#endif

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

// Reads a file as DOS text: CR bytes are dropped wherever they stand and a
// Ctrl-Z (0x1A) ends the file. Bytes are offered in chunks through Look and
// taken with Consume, so callers can search a whole chunk at once.
//
// A CR directly before an LF ends no word and begins none, so readers that
// only need words and lines can take CR LF as it is: LookKeepingLineEndCrs
// offers the chunk as read, without the copying that dropping every CR of a
// DOS file would cost.
class InputStream {
 public:
  static constexpr std::size_t kDefaultCapacity = std::size_t{128} * 1024;

  explicit InputStream(std::size_t capacity = kDefaultCapacity);
  ~InputStream();
  InputStream(const InputStream&) = delete;
  InputStream& operator=(const InputStream&) = delete;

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
  // next blocks while the caller searches this one. What the stream offers
  // is the same either way, in chunks of up to a block.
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

  // The bytes available now; empty only at the end of the file. Refills the
  // buffer when it has been consumed.
  std::span<const char> Look();
  // The same bytes, except that each CR directly followed by an LF in the
  // span may still be there; every other CR is dropped. A reader drops
  // those CRs itself or treats them as whitespace.
  std::span<const char> LookKeepingLineEndCrs();
  // The next bytes as read, before the DOS text rules are applied, for a
  // reader that looks at every byte in a pass of its own anyway. Unless a
  // Ctrl-Z or a CR without an LF after it stands among them (a CR as the
  // last byte counts, its LF being unread), they are the bytes
  // LookKeepingLineEndCrs offers. When one does, the reader calls
  // ApplyDosRules, which applies the rules and offers what
  // LookKeepingLineEndCrs would have; empty only at the end of the file.
  std::span<const char> LookBeforeDosRules();
  std::span<const char> ApplyDosRules();
  // Takes `count` bytes of those Look or LookKeepingLineEndCrs offered.
  void Consume(std::size_t count) {
    assert(count <= end_ - begin_);
    begin_ += count;
  }

  // Reads bytes into `out` (replacing its contents) until a line feed, the end
  // of the file or `limit` stored bytes. A line feed that ends the read is
  // consumed and not stored; at the limit the next byte stays unread.
  void ReadBoundedLine(std::string& out, std::size_t limit);

 private:
  bool Refill(bool apply_dos_rules = true);
  void DropLineEndCrs();

  class ReadAhead;

  AlignedBuffer buffer_;
  char* data_ = nullptr;  // the buffer [begin_, end_) stand in: buffer_'s, or one of read_ahead_'s
  std::size_t capacity_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  bool open_ = false;
  bool read_ahead_wanted_ = false;
  bool read_ahead_due_ = false;  // the file open is to be read ahead, from its first read
  std::unique_ptr<ReadAhead> read_ahead_;
  bool at_end_ = true;  // no more bytes will come from the source
  bool read_failed_ = false;
  bool line_end_crs_ = false;  // [begin_, end_) may hold a CR before an LF
  bool dos_rules_pending_ = false;  // [begin_, end_) is as read
  RawFilePtr file_;
  std::string_view memory_;  // the source when opened on bytes
};

// Writes a file as DOS text: every LF becomes CR LF. Output is buffered and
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
