// The findings and changes of one file's check as they are found, by their
// offsets: bounded in a file that is all traps, and placed at their lines
// and columns once the check is done.
#pragma once

#include <concepts>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "check.h"
#include "lines.h"

namespace yestral::check {

class FindingList {
 public:
  // A finding at the offset `at`; one sure to be left out is only counted.
  void Add(std::size_t at, Message message, Severity severity = Severity::kWarning);
  // The same, with the message made only when the finding may be kept.
  template <std::invocable MakeMessage>
  void Add(std::size_t at, MakeMessage make_message, Severity severity = Severity::kWarning) {
    if (!LeftOut(at, severity)) Add(at, Message(make_message()), severity);
  }

  // Whether another change may be proposed: the rest waits for the next
  // round of --fix.
  [[nodiscard]] bool RoomForChanges() const;
  void AddChange(std::size_t at, Message description, std::vector<Replacement> replacements,
                 bool moves_lines = false);

  // The findings (by line, then column) and the changes (in file order) at
  // their places in `text`, into `report`.
  void PlaceInto(const DataFileText& text, FileReport& report);

 private:
  struct PendingFinding {
    std::size_t at;  // offset in the file
    Message message;
    Severity severity;
  };
  struct PendingChange {
    std::size_t at;
    Message description;
    std::vector<Replacement> replacements;
    bool moves_lines = false;
  };

  void KeepFirstFindings();
  bool LeftOut(std::size_t at, Severity severity);

  std::vector<PendingFinding> findings_;
  std::optional<std::size_t> last_kept_;  // once as many are found as are kept: the last kept
  std::size_t warnings_left_out_ = 0;
  std::size_t notes_left_out_ = 0;
  std::vector<PendingChange> changes_;
};

}  // namespace yestral::check
