// What delivering the bulletin needs of the system: who and where the user
// is, the time with its zone, and other programs run with their arguments
// as they are, never through a shell.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console.h"

namespace yestral::platform {

// The user's login name, and the name of this host; nothing when the
// system cannot tell.
std::optional<std::string> LoginName();
std::optional<std::string> HostName();

// The local time now, and its distance from UTC.
struct LocalTime {
  LocalDay day;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int utc_offset_minutes = 0;  // east of UTC positive
};
std::optional<LocalTime> LocalTimeNow();

struct ProgramOutcome {
  bool started = false;
  std::optional<int> exit_status;  // when it ended by itself
  std::optional<int> signal;       // when a signal ended it
  std::string failure;             // why it did not start, in the system's words
};

// Runs `program` (looked up on PATH when its name has no directory) with
// `arguments`, feeding it `input` on standard input; its output and errors
// go where this program's go. Waits for it to end.
ProgramOutcome RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                          std::string_view input);

}  // namespace yestral::platform
