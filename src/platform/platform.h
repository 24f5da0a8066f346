// The operating-system layer: console, clock, file search and DOS text files.
// Nothing outside src/platform talks to the operating system directly.
#pragma once

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace yestral::platform {

// --- Bytes and names -----------------------------------------------------------

// The DOS end-of-file byte: text after it is not read.
inline constexpr char kCtrlZ = '\x1a';

constexpr char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether two names differ at most in ASCII letter case, as DOS names do.
constexpr bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, {}, AsciiLower, AsciiLower);
}

// --- Console and clock -----------------------------------------------------

// Clears the screen and homes the cursor, but only when standard output is a
// terminal; a pipe or a file receives nothing from this.
void ClearScreen();

// Writes a message to standard output with every LF written as CR LF.
void WriteMessage(std::string_view message);
// The same on standard error, for when standard output carries a bulletin.
void WriteErrorMessage(std::string_view message);

// Writes the text of a tool's report as it is, LF line ends kept, to standard
// output or standard error: for terminals, pipes and editors.
void WriteReport(std::string_view text);
void WriteErrorReport(std::string_view text);

struct LocalDate {
  int month = 1;  // 1 to 12
  int day = 1;    // 1 to 31
};

// Today's date in the local time zone (TZ is honoured); nothing when the
// system cannot tell it.
std::optional<LocalDate> CurrentLocalDate();

// --- File search -----------------------------------------------------------

struct SearchResult {
  std::optional<std::string> place;  // the full name of the first place holding the name
  // On POSIX, an entry in the current directory that was passed over because
  // it belongs neither to the user running the program nor to root (anyone
  // who can write to a shared directory could have put it there): its name
  // and its owner's user id.
  std::optional<std::string> passed_over;
  unsigned long passed_over_owner = 0;
};

// Looks for `name` in the current directory, then in each directory of PATH,
// in order. The first place holding an entry of that name (of any kind) wins,
// except an entry passed over in the current directory, which is not taken
// through PATH either (an empty or "." entry reaches it again).
SearchResult FindOnSearchPath(std::string_view name);

// --- Which file a name reaches -------------------------------------------------

// What tells one file from another whatever name reaches it (links, "..",
// letter case): device and inode on POSIX, volume serial number and file
// index on Windows.
struct FileIdentity {
  std::uint64_t volume = 0;
  std::uint64_t file = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// The identity of the existing file that InputStream::Open would open for
// `name` (links followed, the letter-case fallback included); nothing when
// there is none.
std::optional<FileIdentity> IdentifyFile(const std::string& name);

// --- Raw files ---------------------------------------------------------------

// An open file of the operating system, closed when destroyed.
class RawFile;
struct RawFileCloser {
  void operator()(RawFile* file) const noexcept;
};
using RawFilePtr = std::unique_ptr<RawFile, RawFileCloser>;

// --- Whole files as they are on disk -------------------------------------------

enum class ReadOutcome { kRead, kCannotOpen, kReadError, kTooLarge };
struct FileBytes {
  ReadOutcome outcome = ReadOutcome::kCannotOpen;
  std::string bytes;
  std::string name;  // the name it was opened under, as on disk: YEST.JUN for yest.jun
};

// Opens `name` as InputStream::Open does (so YEST.JUN serves for yest.jun)
// and returns its bytes as they are, without the DOS text rules; for tools
// that must count positions in the original file. A file of more than
// `limit` bytes is not read.
FileBytes ReadFileBytes(const std::string& name, std::size_t limit);

// --- Replacing files -----------------------------------------------------------
//
// A file is replaced as editors do it: the new contents go to a new file in
// the same directory, flushed to disk, which is then renamed over the old
// one. Until that rename the old file stays exactly as it was.

struct StagedFile {
  std::string name;         // the file to replace (a link's target), or to create
  std::string staged_name;  // the new file beside it
};

// Writes `bytes` to a new file beside `name`, with the permission bits of
// the existing `name` (those of any new file when there is none), and
// flushes it to disk. Nothing on failure, and no file is left behind.
std::optional<StagedFile> StageFile(const std::string& name, std::string_view bytes);
// Puts the staged file in place of `name`; false when that failed, and then
// `name` is as it was.
bool CommitStagedFile(const StagedFile& file);
// Removes a staged file that will not be committed.
void DiscardStagedFile(const StagedFile& file);

// --- Faults, for tests ------------------------------------------------------------

// The operations a test can make fail as the system would.
enum class Fault {
  kRead,    // a read from an open file, as with EIO
  kStage,   // StageFile
  kCommit,  // CommitStagedFile
};
// Makes the operation fail once `after_successes` more of it have succeeded;
// it keeps failing until ClearFaults.
void InjectFault(Fault fault, int after_successes = 0);
void ClearFaults();

// --- Whether a file can be created ------------------------------------------------

// Whether `name` could be created or emptied for writing, found without
// creating anything: its directory exists and can be written to, and `name`
// is not a directory or a read-only file.
bool CanCreateFile(const std::string& name);

// --- Setting up a user ---------------------------------------------------------
// What yestral-setup needs to lay out a new data directory and configuration.

// The user's home directory (HOME; USERPROFILE on Windows), or nothing.
std::optional<std::string> HomeDirectory();
// The current directory, or nothing when it cannot be read.
std::optional<std::string> WorkingDirectory();
// The value of an environment variable, or nothing when it is unset.
std::optional<std::string> EnvironmentValue(const std::string& name);
// The entries of PATH in order, as the configuration search splits them.
std::vector<std::string> SearchPathEntries();
// Whether an entry of exactly this name (of any kind) exists.
bool NameExists(const std::string& name);
// Whether `name` is a directory (or a link to one).
bool NameIsDirectory(const std::string& name);
// Creates the directory and any missing parents; true when it is a
// directory afterwards.
bool CreateDirectories(const std::string& name);

enum class NewFileOutcome { kWritten, kExists, kFailed };
// Creates `name` only if nothing of that name exists, and writes `bytes` to
// it as they are; a file that could not be written whole is removed again.
NewFileOutcome WriteNewFile(const std::string& name, std::string_view bytes);

// --- DOS text streams --------------------------------------------------------

// Marks a function of vector loops that is also built for AVX2, the fitting
// build being picked when the program loads; only where the loader can pick
// (ELF on x86-64), elsewhere it is built once for the baseline processor.
#if defined(__x86_64__) && defined(__ELF__)
#define YESTRAL_ALSO_FOR_AVX2 __attribute__((target_clones("avx2", "default")))
#else
#define YESTRAL_ALSO_FOR_AVX2
#endif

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
  // Reads from memory instead of a file; for tests and tools.
  void OpenBytes(std::string_view bytes);
  void Close();
  [[nodiscard]] bool IsOpen() const { return open_; }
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
  bool Refill();
  void DropLineEndCrs();

  std::unique_ptr<char[]> buffer_;
  std::size_t capacity_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  bool open_ = false;
  bool at_end_ = true;  // no more bytes will come from the source
  bool read_failed_ = false;
  bool line_end_crs_ = false;  // [begin_, end_) may hold a CR before an LF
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

  // Creates the file, or empties an existing one, in a single open. Fails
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
  // Leaves out colour sequences: ESC [, digits and ;, then m.
  void SetDropColours(bool drop_colours) { drop_colours_ = drop_colours; }

  void Write(std::string_view bytes);
  // True once a create, write or flush has failed.
  [[nodiscard]] bool Failed() const { return failed_; }
  // Writes out the buffer and closes; true when everything reached the file.
  bool Close();

 private:
  void Attach(RawFilePtr file);
  void Put(char byte);
  void PutPendingColour();
  void Flush();

  std::unique_ptr<char[]> buffer_;
  std::size_t capacity_;
  std::size_t used_ = 0;
  bool open_ = false;
  bool failed_ = false;
  bool line_feeds_only_ = false;
  bool drop_colours_ = false;
  std::string colour_sequence_;  // begun by ESC, not yet known to be a colour sequence
  RawFilePtr file_;
};

}  // namespace yestral::platform
