// The day file read in windows of whole lines: each worker reads a window
// with positional reads, a block at a time into a buffer of its own,
// applies the DOS text rules, scans its lines for both keys and makes the
// bulletin's lines; the run's thread writes them in order. Window k holds the
// lines that start in [k * window, (k + 1) * window), however far the last
// of them runs.
//
// The hand-off is a ring of slots, one window's lines each, every slot on
// cache lines of its own: a worker takes the next window number, waits until
// its slot is free, fills it and marks it ready; the run's thread waits for
// the slots in order. Both wait on a condition variable, never by spinning,
// so a loaded machine loses nothing to the waiting.
#include "windowed_scan.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "daydata/daydata.h"

namespace yestral::run {
namespace {

// The most bytes of a record line of either section, as `request` has them
// made: its prefix and line end, and a text of kTextLimit bytes.
std::size_t LongestRecordLine(const WindowedScanRequest& request) {
  std::size_t longest = 0;
  for (const bulletin::Section section : {bulletin::Section::kEvents, bulletin::Section::kBirthdays}) {
    std::string line;
    bulletin::AppendRecordLine(line, section, "", request.colours, request.line_feeds_only);
    longest = std::max(longest, line.size());
  }
  return longest + daydata::kTextLimit;
}

constexpr std::size_t kCacheLine = 64;
constexpr std::uint64_t kNoWindow = UINT64_MAX;
// A window's first read reaches this far past its end, for its last line.
constexpr std::size_t kReach = std::size_t{4} * 1024;

enum class WindowEnd {
  kWhole,        // every line of the window scanned; reading goes on at `end`
  kNoLines,      // no line starts in the window (a long line runs through it)
  kScansEnded,   // both scans met their end words
  kEndsFile,     // a Ctrl-Z ended the file
  kReadInTurn,   // the rest is read in turn from `end`
  kReadFailed,   // the window could not be read
};

struct alignas(kCacheLine) Slot {
  std::mutex mutex;
  std::condition_variable changed;
  std::uint64_t ready = kNoWindow;  // the window whose results the slot holds
  std::uint64_t free_for = 0;       // the window that may fill it next
  // The window's results, the worker's alone until marked ready.
  std::string events;
  std::string births;
  WindowEnd end_kind = WindowEnd::kWhole;
  std::uint64_t end = 0;
  bool events_ended = false;
  bool births_ended = false;
};

class WindowedScan {
 public:
  WindowedScan(const WindowedScanRequest& request, platform::OutputStream& out, BirthdaysReadAhead& births)
      : request_(request),
        sizes_(CurrentWindowSizes()),
        out_(out),
        births_(births),
        windows_((request.size + sizes_.window - 1) / sizes_.window),
        keys_{request.event_key, request.birthday_key},
        longest_record_line_(LongestRecordLine(request)) {
    const int slots = request.workers * sizes_.slots_per_worker;
    for (int at = 0; at < slots; ++at) {
      slots_.push_back(std::make_unique<Slot>());
      slots_.back()->free_for = static_cast<std::uint64_t>(at);
    }
  }
  ~WindowedScan() { Stop(); }
  WindowedScan(const WindowedScan&) = delete;
  WindowedScan& operator=(const WindowedScan&) = delete;

  WindowedScanEnd Run() {
    try {
      for (int worker = 0; worker < request_.workers; ++worker) workers_.emplace_back([this] { Work(); });
    } catch (const std::exception&) {  // no thread to be had: fewer workers, or none
    }
    if (workers_.empty()) return {.finished = false, .resume_at = 0, .events_ended = false, .births_ended = false};
    WindowedScanEnd end = WriteInOrder();
    Stop();
    return end;
  }

 private:
  [[nodiscard]] Slot& SlotOf(std::uint64_t window) const { return *slots_[window % slots_.size()]; }

  // The run's thread: each window's lines in order, until the scans end or
  // the file is to be read on in turn.
  WindowedScanEnd WriteInOrder() {
    WindowedScanEnd end{.finished = false, .resume_at = 0, .events_ended = false, .births_ended = false};
    for (std::uint64_t window = 0; window < windows_; ++window) {
      Slot& slot = SlotOf(window);
      {
        std::unique_lock lock(slot.mutex);
        slot.changed.wait(lock, [&] { return slot.ready == window; });
      }
      if (slot.end_kind == WindowEnd::kReadFailed) return end;  // read on in turn from the window's start
      if (!end.events_ended) {
        out_.WriteAsIs(slot.events);
        end.events_ended = slot.events_ended;
      }
      if (!end.births_ended) {
        births_.Add(slot.births);
        end.births_ended = slot.births_ended || births_.Failed();
      }
      switch (slot.end_kind) {
        case WindowEnd::kWhole:
          end.resume_at = slot.end;
          break;
        case WindowEnd::kNoLines:
          break;
        case WindowEnd::kScansEnded:
        case WindowEnd::kEndsFile:
          end.finished = true;
          return end;
        case WindowEnd::kReadInTurn:
          end.resume_at = slot.end;
          return end;
        case WindowEnd::kReadFailed:
          return end;
      }
      if (end.events_ended && end.births_ended) {
        end.finished = true;
        return end;
      }
      {
        const std::lock_guard lock(slot.mutex);
        slot.ready = kNoWindow;
        slot.free_for = window + slots_.size();
      }
      slot.changed.notify_all();
    }
    return end;  // the last line ended with an LF: reading on in turn finds the end
  }

  // A worker: the next window not taken, while there is one.
  void Work() {
    const platform::AlignedBuffer buffer = platform::MakeAlignedBuffer(sizes_.read_block + sizes_.longest_line);
    for (;;) {
      const std::uint64_t window = next_window_.fetch_add(1, std::memory_order_relaxed);
      if (window >= windows_) return;
      Slot& slot = SlotOf(window);
      {
        std::unique_lock lock(slot.mutex);
        slot.changed.wait(lock, [&] { return slot.free_for == window || stopping_.load(std::memory_order_relaxed); });
        if (stopping_.load(std::memory_order_relaxed)) return;
      }
      Fill(window, slot, buffer.get());
      {
        const std::lock_guard lock(slot.mutex);
        slot.ready = window;
      }
      slot.changed.notify_all();
    }
  }

  void Stop() {
    stopping_.store(true, std::memory_order_relaxed);
    for (const std::unique_ptr<Slot>& slot : slots_) {
      // Taken, so that a worker between its test and its wait hears this.
      { const std::lock_guard lock(slot->mutex); }
      slot->changed.notify_all();
    }
    for (std::thread& worker : workers_) worker.join();
    workers_.clear();
  }

  // The scans of one window, from its first line.
  struct WindowScans {
    WindowScans(const WindowedScanRequest& request, Slot& slot, std::span<const std::string_view> keys)
        : events(request.event_key, event_text,
                 [&request, &slot](const std::string& text) {
                   bulletin::AppendRecordLine(slot.events, bulletin::Section::kEvents, text, request.colours,
                                              request.line_feeds_only);
                 }),
          births(request.birthday_key, birthday_text,
                 [&request, &slot](const std::string& text) {
                   bulletin::AppendRecordLine(slot.births, bulletin::Section::kBirthdays, text, request.colours,
                                              request.line_feeds_only);
                 }),
          starts(keys) {}
    std::string event_text;
    std::string birthday_text;
    daydata::KeyedLineScanner events;
    daydata::KeyedLineScanner births;
    daydata::SharedWordStarts starts;
  };

  // Reads window `window` into `buffer` a block at a time and scans its
  // lines into the slot.
  void Fill(std::uint64_t window, Slot& slot, char* buffer) {
    slot.events.clear();
    slot.births.clear();
    slot.events_ended = slot.births_ended = false;
    slot.end = 0;
    const std::uint64_t size = request_.size;
    const std::uint64_t base = window * sizes_.window;
    const std::uint64_t limit = std::min(size, base + sizes_.window);
    // The first line starts after the first LF from the byte before the
    // window, if one stands before its last byte.
    std::uint64_t at = 0;
    if (base > 0) {
      std::optional<std::uint64_t> begin;
      for (std::uint64_t from = base - 1; !begin && from + 1 < limit;) {
        const std::ptrdiff_t got =
            request_.day_file.ReadAt(from, buffer, static_cast<std::size_t>(std::min<std::uint64_t>(sizes_.read_block, limit - 1 - from)));
        if (got < 0) {
          slot.end_kind = WindowEnd::kReadFailed;
          return;
        }
        if (got == 0) break;  // the file is shorter than it was
        if (const void* line_feed = std::memchr(buffer, '\n', static_cast<std::size_t>(got))) {
          begin = from + static_cast<std::uint64_t>(static_cast<const char*>(line_feed) - buffer) + 1;
        }
        from += static_cast<std::uint64_t>(got);
      }
      if (!begin) {
        slot.end_kind = WindowEnd::kNoLines;
        return;
      }
      at = *begin;
    }
    WindowScans scans(request_, slot, keys_);
    const std::size_t capacity = sizes_.read_block + sizes_.longest_line;
    // The buffer holds the file's bytes [held, held + have), from `at` on.
    std::uint64_t held = at;
    std::size_t have = 0;
    for (;;) {
      if (have == capacity) {  // a line longer than a worker holds
        slot.end_kind = WindowEnd::kReadInTurn;
        slot.end = at;
        return;
      }
      std::size_t want = std::min(sizes_.read_block, capacity - have);
      // Up to a little past the window's end, where its last line most
      // often ends; further only for a line that runs on.
      if (held + have < limit + kReach) want = std::min<std::size_t>(want, limit + kReach - (held + have));
      const std::ptrdiff_t got = request_.day_file.ReadAt(held + have, buffer + have, want);
      if (got < 0) {
        slot.end_kind = WindowEnd::kReadFailed;
        return;
      }
      have += static_cast<std::size_t>(got);
      const bool file_ends = static_cast<std::size_t>(got) < want || held + have >= size;
      const std::uint64_t held_end = held + have;
      // The window's lines end at the first LF from its last byte on.
      if (held_end >= limit) {
        const std::size_t from = static_cast<std::size_t>(std::max(at, limit - 1) - held);
        if (const void* line_feed = std::memchr(buffer + from, '\n', have - from)) {
          const auto end = static_cast<std::size_t>(static_cast<const char*>(line_feed) - buffer) + 1;
          if (Scan(slot, scans, buffer, static_cast<std::size_t>(at - held), end, held)) {
            slot.end_kind = WindowEnd::kWhole;
            slot.end = held + end;
          }
          return;
        }
      }
      // Otherwise the whole lines held, up to the last LF.
      const std::size_t line_feed = std::string_view(buffer, have).rfind('\n');
      if (line_feed != std::string_view::npos && held + line_feed >= at) {
        if (!Scan(slot, scans, buffer, static_cast<std::size_t>(at - held), line_feed + 1, held)) return;
        at = held + line_feed + 1;
      }
      if (file_ends) {
        // What is left is a last line that no LF ends, read in turn.
        slot.end_kind = at == held_end ? WindowEnd::kWhole : WindowEnd::kReadInTurn;
        slot.end = at;
        return;
      }
      // The line the block cut goes to the buffer's start.
      const auto kept = static_cast<std::size_t>(held_end - at);
      std::memmove(buffer, buffer + (at - held), kept);
      held = at;
      have = kept;
    }
  }

  // Scans the lines in buffer [begin, end), which end with an LF; false
  // when the window ends there (the slot then says how).
  bool Scan(Slot& slot, WindowScans& scans, char* buffer, std::size_t begin, std::size_t end, std::uint64_t held) const {
    bool ends_file = false;
    const std::span<const char> bytes = scans.starts.FindInChunk({buffer + begin, end - begin}, ends_file);
    // Each record comes from a word the search found.
    const std::size_t most_lines = scans.starts.WordsFound() * longest_record_line_;
    if (slot.events.size() + slot.births.size() + most_lines > sizes_.lines_room ||
        stopping_.load(std::memory_order_relaxed)) {
      slot.end_kind = WindowEnd::kReadInTurn;
      slot.end = held + begin;
      return false;
    }
    if (!slot.events_ended) {
      (void)scans.events.Feed(bytes, scans.starts);
      slot.events_ended = scans.events.FoundEndWord();
    }
    if (!slot.births_ended) {
      (void)scans.births.Feed(bytes, scans.starts);
      slot.births_ended = scans.births.FoundEndWord();
    }
    if (ends_file) {
      if (!slot.events_ended) scans.events.Finish();
      if (!slot.births_ended) scans.births.Finish();
      slot.end_kind = WindowEnd::kEndsFile;
      return false;
    }
    if (slot.events_ended && slot.births_ended) {
      slot.end_kind = WindowEnd::kScansEnded;
      return false;
    }
    return true;
  }

  const WindowedScanRequest& request_;
  const WindowSizes sizes_;
  platform::OutputStream& out_;
  BirthdaysReadAhead& births_;
  const std::uint64_t windows_;
  const std::array<std::string_view, 2> keys_;
  const std::size_t longest_record_line_;
  std::vector<std::unique_ptr<Slot>> slots_;
  std::vector<std::thread> workers_;
  alignas(kCacheLine) std::atomic<std::uint64_t> next_window_{0};
  alignas(kCacheLine) std::atomic<bool> stopping_{false};
};

}  // namespace

WindowSizes& CurrentWindowSizes() {
  static WindowSizes sizes;
  return sizes;
}

int WindowWorkersFor(std::uint64_t size) {
  const WindowSizes& sizes = CurrentWindowSizes();
  if (size < sizes.smallest_file) return 0;
  if (sizes.forced_workers > 0) return sizes.forced_workers;
  const int workers = std::min(platform::UsableProcessors(), sizes.most_workers);
  return workers < 2 ? 0 : workers;
}

WindowedScanEnd ScanInWindows(const WindowedScanRequest& request, platform::OutputStream& out,
                              BirthdaysReadAhead& births) {
  return WindowedScan(request, out, births).Run();
}

}  // namespace yestral::run
