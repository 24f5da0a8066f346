// Byte streams: chunks of a file read as they stand, LF written as CR LF.
// The same code serves every operating system; only os.h differs.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <exception>
#include <iterator>
#include <span>
#include <thread>

#include "faults.h"
#include "os.h"
#include "platform.h"

namespace yestral::platform {

void RawFileCloser::operator()(RawFile* file) const noexcept {
  // Only reached for files nobody closed explicitly; their close status can
  // no longer change anything.
  (void)os::Close(RawFilePtr(file));
}

// --- ByteInput -------------------------------------------------------------

// Reads a file ahead in a thread of its own, into a ring of blocks: while
// the reader holds one, the thread reads the next ones. The reads are in
// order, and the thread stops after the end of the file or a failed read.
// The thread is woken only when half the ring is free, and the reader only
// when it waits, so that they meet a few times a file and not at each block.
class ByteInput::ReadAhead {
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

ByteInput::ByteInput(std::size_t capacity)
    : buffer_(MakeAlignedBuffer(capacity)), capacity_(std::max<std::size_t>(capacity, 1)) {}

ByteInput::~ByteInput() { Close(); }

bool ByteInput::Open(const std::string& name) {
  if (open_) return false;
  return Open(os::OpenForReading(name));
}

bool ByteInput::Open(RawFilePtr file) {
  if (open_ || !file) return false;
  file_ = std::move(file);
  open_ = true;
  at_end_ = false;
  read_failed_ = false;
  if (read_ahead_wanted_) {
    const std::optional<FileStamp> stamp = os::StampAtOpen(*file_);
    read_ahead_due_ = stamp && stamp->size > 2 * std::uint64_t{ReadAhead::kBlock};
  }
  return true;
}

std::optional<FileStamp> ByteInput::Stamp() const {
  if (!file_) return std::nullopt;
  return os::StampAtOpen(*file_);
}

void ByteInput::OpenBytes(std::string_view bytes) {
  Close();
  memory_ = bytes;
  open_ = true;
  at_end_ = false;
  read_failed_ = false;
}

void ByteInput::Close() {
  read_ahead_.reset();  // its thread stops before the file it reads is closed
  read_ahead_due_ = false;
  if (file_) (void)os::Close(std::move(file_));  // a read-only file has nothing to lose at close
  memory_ = {};
  open_ = false;
  at_end_ = true;
}

bool ByteInput::SeekTo(std::uint64_t offset) {
  if (!file_) return false;
  // A thread reading ahead has read past the new place: it stops, and
  // starts again from there with the next read, where enough is left.
  if (read_ahead_ || read_ahead_due_) {
    read_ahead_.reset();
    const std::optional<FileStamp> stamp = os::StampAtOpen(*file_);
    read_ahead_due_ = stamp && stamp->size > offset && stamp->size - offset > 2 * std::uint64_t{ReadAhead::kBlock};
  }
  if (!os::SeekTo(*file_, offset)) return false;
  at_end_ = false;
  return true;
}

std::ptrdiff_t ByteInput::ReadAt(std::uint64_t offset, char* buffer, std::size_t size) const {
  if (!file_) return -1;
  return ReadAtThroughSeam(*file_, offset, buffer, size);
}

std::span<char> ByteInput::ReadChunk() {
  if (at_end_) return {};
  // The thread starts with the first read, so that a file opened and never
  // read costs none; where it cannot start, the reads stay in this thread.
  if (read_ahead_due_) {
    read_ahead_due_ = false;
    try {
      read_ahead_ = std::make_unique<ReadAhead>(*file_);
    } catch (const std::exception&) {  // no thread or no memory for its blocks
    }
  }
  char* data = buffer_.get();
  std::size_t got = 0;
  if (file_) {
    const std::ptrdiff_t result = read_ahead_ ? read_ahead_->Next(data) : ReadThroughSeam(*file_, data, capacity_);
    // A read error ends the stream; the caller learns of it through
    // ReadFailed and keeps what was read before.
    if (result > 0) got = static_cast<std::size_t>(result);
    if (result < 0) read_failed_ = true;
  } else {
    got = std::min(capacity_, memory_.size());
    // An empty view may have no bytes behind it at all.
    if (got > 0) std::memcpy(data, memory_.data(), got);
    memory_.remove_prefix(got);
  }
  if (got == 0) at_end_ = true;
  return {data, got};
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
    if (!line_feeds_only_) Put('\r');
    Put('\n');
    bytes.remove_prefix(run + 1);
  }
}

void OutputStream::WriteAsIs(std::string_view bytes) {
  if (!open_ || failed_ || bytes.empty()) return;
  if (bytes.size() >= capacity_) {
    // Large enough to go straight to the file, after what is buffered.
    Flush();
    if (!failed_ && !os::WriteAll(*file_, bytes.data(), bytes.size())) failed_ = true;
    return;
  }
  if (bytes.size() > capacity_ - used_) Flush();
  std::memcpy(buffer_.get() + used_, bytes.data(), bytes.size());
  used_ += bytes.size();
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
      if (!line_feeds_only_) *at++ = '\r';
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

// Messages are written by the program's own thread alone; atomic all the same,
// so that no reader thread could ever race with it.
std::atomic<bool> standard_output_failed = false;

void WriteMessageTo(void (OutputStream::*attach)(), std::string_view message, bool line_feeds_only = false) {
  if (message.empty()) return;
  OutputStream console(std::min<std::size_t>(message.size(), OutputStream::kDefaultCapacity));
  (console.*attach)();
  console.SetLineFeedsOnly(line_feeds_only);
  console.Write(message);
  // Nothing is left to tell on standard error; a lost report on standard
  // output is kept, for the tool to end in failure rather than in silence.
  if (!console.Close() && attach == &OutputStream::AttachStandardOutput) standard_output_failed = true;
}

}  // namespace

bool StandardOutputFailed() { return standard_output_failed; }

void WriteMessage(std::string_view message) { WriteMessageTo(&OutputStream::AttachStandardOutput, message); }

void WriteErrorMessage(std::string_view message) { WriteMessageTo(&OutputStream::AttachStandardError, message); }

void WriteReport(std::string_view text) { WriteMessageTo(&OutputStream::AttachStandardOutput, text, true); }

void WriteErrorReport(std::string_view text) { WriteMessageTo(&OutputStream::AttachStandardError, text, true); }

}  // namespace yestral::platform
