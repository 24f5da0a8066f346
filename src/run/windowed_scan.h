// A large day file read for its events and birthdays on several threads, in
// windows of whole lines.
#pragma once

#include <cstdint>
#include <string_view>

#include "bulletin/bulletin.h"
#include "run.h"

namespace yestral::run {

// Every scan is at the same place at the start of a line: between records,
// about to read a word (a text never runs past its line's LF). So the lines
// of a window are scanned from there by a worker of their own, and the
// bulletin's lines it makes are the run's. The run's thread writes the
// windows' lines in their order and stops where the scans end.
//
// How many workers read a day file of `size` bytes in windows; 0 for a file
// read in turn, on one thread: a small one, where the threads would gain
// nothing, or a run that may use one processor only.
int WindowWorkersFor(std::uint64_t size);

// The sizes the windows are read in; tests make them small, so that a small
// file crosses many windows, pieces and blocks.
struct WindowSizes {
  // Smaller files gained nothing from the threads, measured.
  std::uint64_t smallest_file = std::uint64_t{32} << 20;
  // Lines starting in [k * window, (k + 1) * window) are window k's.
  std::size_t window = std::size_t{1} << 20;
  // A worker reads its window in blocks of this size, into a buffer that
  // also holds a line cut by a block's end, of at most longest_line bytes:
  // a longer line is read in turn.
  std::size_t read_block = std::size_t{256} * 1024;
  std::size_t longest_line = std::size_t{128} * 1024;
  // The most bytes of bulletin lines a window holds: the lines of a block
  // are scanned only when the words the search found there, each a record
  // line at the most, fit in what is left; otherwise the rest of the file
  // is read in turn.
  std::size_t lines_room = std::size_t{128} * 1024;
  // Windows done but not yet written, for each worker: a worker that the
  // system stops for a while holds up the writing of its window, and the
  // others go on meanwhile.
  int slots_per_worker = 2;
  // More workers gained nothing: the reads share the memory's speed.
  int most_workers = 8;
  // With a value, the workers whatever the processors (for tests).
  int forced_workers = 0;
};
WindowSizes& CurrentWindowSizes();

struct WindowedScanEnd {
  // The scans ended, at their end words or at a Ctrl-Z: nothing more is read.
  bool finished = false;
  // Otherwise the start of the line where the file is read on in turn: a
  // line longer than a window, a window whose lines make more than it may
  // hold, a failed read, the last line when no LF ends it.
  std::uint64_t resume_at = 0;
  bool events_ended = false;
  bool births_ended = false;
};

struct WindowedScanRequest {
  const daydata::DosTextStream& day_file;  // open on a regular file of `size` bytes, nothing read yet
  std::uint64_t size = 0;
  std::string_view event_key;
  std::string_view birthday_key;
  bulletin::Colours colours = bulletin::Colours::kShown;
  bool line_feeds_only = false;
  int workers = 0;
};

// Scans the day file in windows: writes the events' lines to `out` and keeps
// the birthdays' lines in `births` (until it fails), exactly as a scan in
// turn from the start would, up to where it ended or where the file is to
// be read on in turn.
WindowedScanEnd ScanInWindows(const WindowedScanRequest& request, platform::OutputStream& out,
                              BirthdaysReadAhead& births);

}  // namespace yestral::run
