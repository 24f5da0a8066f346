// DOS text streams: CR dropped and Ctrl-Z as the end on reading, LF written as
// CR LF. The same code serves every operating system; only os.h differs.
#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <exception>
#include <iterator>
#include <thread>

#include "faults.h"
#include "os.h"
#include "platform.h"

namespace yestral::platform {
namespace {

// Removes every CR from the `size` bytes at `data`; returns the new size.
std::size_t DropCarriageReturns(char* data, std::size_t size) {
  char* const end = data + size;
  char* write = static_cast<char*>(std::memchr(data, kCarriageReturn, size));
  if (write == nullptr) return size;
  const char* read = write + 1;
  while (read < end) {
    const auto* next = static_cast<const char*>(std::memchr(read, kCarriageReturn, static_cast<std::size_t>(end - read)));
    const char* stop = next != nullptr ? next : end;
    const auto run = static_cast<std::size_t>(stop - read);
    std::memmove(write, read, run);
    write += run;
    read = stop + 1;
  }
  return static_cast<std::size_t>(write - data);
}

// Whether a CR among the `size` bytes at `data` is followed by anything but
// an LF, or, with `kOrCtrlZ`, whether a Ctrl-Z stands among them (the last
// byte excepted in both). Written without branches, so that the compiler
// turns the loop into vector instructions: DOS text holds a CR on every line.
// The tests are masks of all ones or none, as vector comparisons give them,
// which spares the compiler turning them into 1 and 0.
template <bool kOrCtrlZ>
[[gnu::always_inline]] inline bool FindLoneCarriageReturn(const char* data, std::size_t size) {
  const auto mask = [](bool test) { return static_cast<unsigned char>(-static_cast<int>(test)); };
  unsigned char found = 0;
  for (std::size_t at = 0; at + 1 < size; ++at) {
    const unsigned char lone = mask(data[at] == kCarriageReturn) & static_cast<unsigned char>(~mask(data[at + 1] == '\n'));
    found |= kOrCtrlZ ? static_cast<unsigned char>(lone | mask(data[at] == kCtrlZ)) : lone;
  }
  return found != 0;
}

// Each of these is built for AVX2 too, so one per case.
YESTRAL_ALSO_FOR_AVX2 bool HasLoneCarriageReturnOrCtrlZ(const char* data, std::size_t size) {
  return FindLoneCarriageReturn<true>(data, size);
}
YESTRAL_ALSO_FOR_AVX2 bool HasLoneCarriageReturn(const char* data, std::size_t size) {
  return FindLoneCarriageReturn<false>(data, size);
}

// What the DOS text rules leave of a chunk just read.
struct DosChunk {
  std::size_t size = 0;
  bool ends_file = false;     // a Ctrl-Z cut it
  bool line_end_crs = false;  // CRs before LFs are still there
};

// Cuts the `size` bytes at `data` at a Ctrl-Z and drops their CRs, except
// that where every CR is followed by an LF, as in DOS text, they all stay and
// nothing is copied. A CR at the end is always dropped: what follows it is
// not read yet.
DosChunk ApplyDosText(char* data, std::size_t size) {
  DosChunk chunk{.size = size, .ends_file = false, .line_end_crs = true};
  // The common case, a chunk of DOS or Unix text without Ctrl-Z, is settled
  // by one pass; for Unix text, without a CR, by two plain searches, which
  // cost less than the test of each CR's next byte.
  const bool plain = std::memchr(data, kCarriageReturn, size) == nullptr
                         ? size > 0 && std::memchr(data, kCtrlZ, size) == nullptr
                         : data[size - 1] != kCtrlZ && !HasLoneCarriageReturnOrCtrlZ(data, size);
  if (!plain) {
    if (const void* ctrl_z = std::memchr(data, kCtrlZ, size)) {
      chunk.size = static_cast<std::size_t>(static_cast<const char*>(ctrl_z) - data);
      chunk.ends_file = true;
    }
  }
  while (chunk.size > 0 && data[chunk.size - 1] == kCarriageReturn) --chunk.size;
  if (!plain && HasLoneCarriageReturn(data, chunk.size)) {
    chunk.size = DropCarriageReturns(data, chunk.size);
    chunk.line_end_crs = false;
  }
  return chunk;
}

}  // namespace

void RawFileCloser::operator()(RawFile* file) const noexcept {
  // Only reached for files nobody closed explicitly; their close status can
  // no longer change anything.
  (void)os::Close(RawFilePtr(file));
}

// --- InputStream -------------------------------------------------------------

// Reads a file ahead in a thread of its own, into a ring of blocks: while
// the reader holds one, the thread reads the next ones. The reads are in
// order, and the thread stops after the end of the file or a failed read.
// The thread is woken only when half the ring is free, and the reader only
// when it waits, so that they meet a few times a file and not at each block.
class InputStream::ReadAhead {
 public:
  static constexpr int kSlots = 4;
  static constexpr std::size_t kBlock = std::size_t{256} * 1024;

  explicit ReadAhead(RawFile& file) : file_(file) {
    std::generate(std::begin(buffers_), std::end(buffers_), [] { return MakeAlignedBuffer(kBlock); });
    thread_ = std::thread([this] { ReadAll(); });
  }
  ~ReadAhead() {
    {
      const std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  // The next read's block and result (as ReadThroughSeam's); the block
  // stays the caller's until the next call.
  std::ptrdiff_t Next(char*& data) {
    std::unique_lock lock(mutex_);
    if (held_ >= 0) {
      full_[held_] = false;
      ++free_;
      if (free_ == kSlots / 2 && !reading_) changed_.notify_all();
    }
    held_ = next_;
    next_ = (next_ + 1) % kSlots;
    if (!full_[held_]) {
      reader_waiting_ = true;
      changed_.wait(lock, [this] { return full_[held_]; });
      reader_waiting_ = false;
    }
    data = buffers_[held_].get();
    return results_[held_];
  }

 private:
  void ReadAll() {
    for (int slot = 0;; slot = (slot + 1) % kSlots) {
      {
        std::unique_lock lock(mutex_);
        if (free_ == 0) reading_ = false;
        changed_.wait(lock, [this] { return stopping_ || reading_ || free_ >= kSlots / 2; });
        if (stopping_) return;
        reading_ = true;
        --free_;
      }
      // The block is the thread's alone until it is marked full.
      const std::ptrdiff_t result = ReadThroughSeam(file_, buffers_[slot].get(), kBlock);
      bool wake = false;
      {
        const std::lock_guard lock(mutex_);
        full_[slot] = true;
        results_[slot] = result;
        wake = reader_waiting_;
      }
      if (wake) changed_.notify_all();
      if (result <= 0) return;
    }
  }

  RawFile& file_;
  AlignedBuffer buffers_[kSlots];
  std::mutex mutex_;
  std::condition_variable changed_;
  bool full_[kSlots] = {};
  std::ptrdiff_t results_[kSlots] = {};
  int free_ = kSlots;     // blocks neither full nor held
  bool reading_ = true;   // false while the thread waits for half the ring
  bool reader_waiting_ = false;
  int held_ = -1;  // the block the reader holds
  int next_ = 0;   // the block it takes next
  bool stopping_ = false;
  std::thread thread_;
};

InputStream::InputStream(std::size_t capacity)
    : buffer_(MakeAlignedBuffer(capacity)),
      data_(buffer_.get()),
      capacity_(std::max<std::size_t>(capacity, 1)) {}

InputStream::~InputStream() { Close(); }

bool InputStream::Open(const std::string& name) {
  if (open_) return false;
  return Open(os::OpenForReading(name));
}

bool InputStream::Open(RawFilePtr file) {
  if (open_ || !file) return false;
  file_ = std::move(file);
  open_ = true;
  at_end_ = false;
  read_failed_ = false;
  dos_rules_pending_ = false;
  begin_ = end_ = 0;
  data_ = buffer_.get();
  if (read_ahead_wanted_) {
    const std::optional<FileStamp> stamp = os::StampAtOpen(*file_);
    read_ahead_due_ = stamp && stamp->size > 2 * std::uint64_t{ReadAhead::kBlock};
  }
  return true;
}

std::optional<FileStamp> InputStream::Stamp() const {
  if (!file_) return std::nullopt;
  return os::StampAtOpen(*file_);
}

void InputStream::OpenBytes(std::string_view bytes) {
  Close();
  memory_ = bytes;
  open_ = true;
  at_end_ = false;
  read_failed_ = false;
  dos_rules_pending_ = false;
  begin_ = end_ = 0;
}

void InputStream::Close() {
  read_ahead_.reset();  // its thread stops before the file it reads is closed
  read_ahead_due_ = false;
  data_ = buffer_.get();
  if (file_) (void)os::Close(std::move(file_));  // a read-only file has nothing to lose at close
  memory_ = {};
  open_ = false;
  at_end_ = true;
  dos_rules_pending_ = false;
  begin_ = end_ = 0;
}

bool InputStream::Refill(bool apply_dos_rules) {
  begin_ = end_ = 0;
  line_end_crs_ = false;
  dos_rules_pending_ = false;
  // The thread starts with the first read, so that a file opened and never
  // read costs none; where it cannot start, the reads stay in this thread.
  if (read_ahead_due_) {
    read_ahead_due_ = false;
    try {
      read_ahead_ = std::make_unique<ReadAhead>(*file_);
    } catch (const std::exception&) {  // no thread or no memory for its blocks
    }
  }
  while (!at_end_ && end_ == 0) {
    std::size_t got = 0;
    if (file_) {
      const std::ptrdiff_t result = read_ahead_ ? read_ahead_->Next(data_) : ReadThroughSeam(*file_, data_, capacity_);
      // A read error ends the stream; the caller learns of it through
      // ReadFailed and keeps what was read before.
      if (result > 0) got = static_cast<std::size_t>(result);
      if (result < 0) read_failed_ = true;
    } else {
      got = std::min(capacity_, memory_.size());
      // An empty view may have no bytes behind it at all.
      if (got > 0) std::memcpy(data_, memory_.data(), got);
      memory_.remove_prefix(got);
    }
    if (got == 0) {
      at_end_ = true;
      break;
    }
    if (!apply_dos_rules) {
      dos_rules_pending_ = true;
      line_end_crs_ = true;
      end_ = got;
      break;
    }
    const DosChunk chunk = ApplyDosText(data_, got);
    if (chunk.ends_file) at_end_ = true;
    line_end_crs_ = chunk.line_end_crs;
    got = chunk.size;
    end_ = got;
  }
  return end_ > 0;
}

void InputStream::DropLineEndCrs() {
  end_ = begin_ + DropCarriageReturns(data_ + begin_, end_ - begin_);
  line_end_crs_ = false;
}

std::span<const char> InputStream::LookBeforeDosRules() {
  if (begin_ == end_ && !Refill(false)) return {};
  return {data_ + begin_, end_ - begin_};
}

std::span<const char> InputStream::ApplyDosRules() {
  if (dos_rules_pending_) {
    dos_rules_pending_ = false;
    const DosChunk chunk = ApplyDosText(data_ + begin_, end_ - begin_);
    if (chunk.ends_file) at_end_ = true;
    line_end_crs_ = chunk.line_end_crs;
    end_ = begin_ + chunk.size;
  }
  return LookKeepingLineEndCrs();
}

std::span<const char> InputStream::Look() {
  if (dos_rules_pending_) (void)ApplyDosRules();
  if (begin_ == end_ && !Refill()) return {};
  // Every CR left is followed by an LF, so the span cannot become empty.
  if (line_end_crs_) DropLineEndCrs();
  return {data_ + begin_, end_ - begin_};
}

std::span<const char> InputStream::LookKeepingLineEndCrs() {
  if (dos_rules_pending_) return ApplyDosRules();
  if (begin_ == end_ && !Refill()) return {};
  return {data_ + begin_, end_ - begin_};
}

void InputStream::ReadBoundedLine(std::string& out, std::size_t limit) {
  out.clear();
  while (out.size() < limit) {
    const std::span<const char> bytes = LookKeepingLineEndCrs();
    if (bytes.empty()) return;
    const std::size_t take = std::min(limit - out.size(), bytes.size());
    // A byte range, not a string: no terminator is meant to be found.
    // NOLINTNEXTLINE(bugprone-not-null-terminated-result)
    if (const void* found = std::memchr(bytes.data(), '\n', take)) {
      const auto length = static_cast<std::size_t>(static_cast<const char*>(found) - bytes.data());
      const bool line_end_cr = length > 0 && bytes[length - 1] == kCarriageReturn;
      out.append(bytes.data(), length - (line_end_cr ? 1 : 0));
      Consume(length + 1);
      return;
    }
    // Without an LF among them, a CR can only be the last of these bytes,
    // with the LF right after it; the CR is dropped and the LF read next.
    const bool line_end_cr = bytes[take - 1] == kCarriageReturn;
    out.append(bytes.data(), take - (line_end_cr ? 1 : 0));
    Consume(take);
  }
}

// --- OutputStream ------------------------------------------------------------

OutputStream::OutputStream(std::size_t capacity)
    : buffer_(MakeAlignedBuffer(capacity)),
      capacity_(std::max<std::size_t>(capacity, 1)) {}

OutputStream::~OutputStream() { (void)Close(); }

bool OutputStream::Create(const std::string& name, std::span<const FileIdentity> keep) {
  Attach(os::CreateForWriting(name, keep));
  return open_;
}

void OutputStream::AttachStandardOutput() { Attach(os::StandardOutput()); }

void OutputStream::AttachStandardError() { Attach(os::StandardError()); }

void OutputStream::Attach(RawFilePtr file) {
  (void)Close();
  used_ = 0;
  file_ = std::move(file);
  open_ = file_ != nullptr;
  failed_ = !open_;
}

void OutputStream::Put(char byte) {
  if (used_ == capacity_) Flush();
  buffer_[used_++] = byte;
}

void OutputStream::Write(std::string_view bytes) {
  if (!open_ || failed_) return;
  // Whole runs between line feeds go into the buffer at once.
  while (!bytes.empty()) {
    const std::size_t run = std::min(bytes.find('\n'), bytes.size());
    for (std::string_view rest = bytes.substr(0, run); !rest.empty();) {
      if (used_ == capacity_) Flush();
      const std::size_t take = std::min(capacity_ - used_, rest.size());
      std::memcpy(buffer_.get() + used_, rest.data(), take);
      used_ += take;
      rest.remove_prefix(take);
    }
    if (run == bytes.size()) return;
    if (!line_feeds_only_) Put(kCarriageReturn);
    Put('\n');
    bytes.remove_prefix(run + 1);
  }
}

void OutputStream::WriteLine(std::string_view first, std::string_view second) {
  if (!open_ || failed_) return;
  // The common case, a record's line: neither part holds an LF of its own,
  // and the whole line fits.
  // Both are copied first and then searched for an LF once, where they
  // stand side by side.
  const std::size_t size = first.size() + second.size();
  if (size + 2 <= capacity_ - used_) {
    char* at = buffer_.get() + used_;
    std::memcpy(at, first.data(), first.size());
    std::memcpy(at + first.size(), second.data(), second.size());
    if (std::memchr(at, '\n', size) == nullptr) {
      at += size;
      if (!line_feeds_only_) *at++ = kCarriageReturn;
      *at++ = '\n';
      used_ = static_cast<std::size_t>(at - buffer_.get());
      return;
    }
  }
  Write(first);
  Write(second);
  Write("\n");
}

void OutputStream::Flush() {
  if (used_ == 0 || failed_) {
    used_ = 0;
    return;
  }
  if (!os::WriteAll(*file_, buffer_.get(), used_)) failed_ = true;
  used_ = 0;
}

bool OutputStream::Close() {
  if (!open_) return !failed_;
  Flush();
  if (!os::Close(std::move(file_))) failed_ = true;
  open_ = false;
  return !failed_;
}

// --- Messages ------------------------------------------------------------------

namespace {

void WriteMessageTo(void (OutputStream::*attach)(), std::string_view message, bool line_feeds_only = false) {
  if (message.empty()) return;
  OutputStream console(std::min<std::size_t>(message.size(), OutputStream::kDefaultCapacity));
  (console.*attach)();
  console.SetLineFeedsOnly(line_feeds_only);
  console.Write(message);
  // Nothing is left to tell the user if even the message cannot be written.
  (void)console.Close();
}

}  // namespace

void WriteMessage(std::string_view message) { WriteMessageTo(&OutputStream::AttachStandardOutput, message); }

void WriteErrorMessage(std::string_view message) { WriteMessageTo(&OutputStream::AttachStandardError, message); }

void WriteReport(std::string_view text) { WriteMessageTo(&OutputStream::AttachStandardOutput, text, true); }

void WriteErrorReport(std::string_view text) { WriteMessageTo(&OutputStream::AttachStandardError, text, true); }

}  // namespace yestral::platform
