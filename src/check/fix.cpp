// --fix: the changes the check proposes, applied until none is left, and the
// unified diff that --diff shows of them.
#include <algorithm>
#include <dtl.hpp>
#include <iterator>
#include <sstream>

#include "check.h"

namespace yestral::check {
namespace {

// Changes wait for the byte order mark and the line ends to be mended first,
// and a file that is all traps takes a round for each batch of changes; a
// bound all the same, should a change ever fail to mend what it was for.
constexpr std::size_t kRoundsAtMost = 1000;

std::vector<std::string> Lines(std::string_view bytes) {
  std::vector<std::string> lines;
  for (std::size_t begin = 0; begin < bytes.size();) {
    const std::size_t end = std::min(bytes.find('\n', begin), bytes.size());
    lines.emplace_back(bytes.substr(begin, end - begin));
    begin = end + 1;
  }
  return lines;
}

}  // namespace

std::string ApplyChanges(std::string_view bytes, const std::vector<Change>& changes) {
  std::vector<const Replacement*> replacements;
  for (const Change& change : changes) {
    std::ranges::transform(change.replacements, std::back_inserter(replacements),
                           [](const Replacement& replacement) { return &replacement; });
  }
  std::ranges::stable_sort(replacements, {}, [](const Replacement* replacement) { return replacement->begin; });
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 8);
  std::size_t at = 0;
  for (const Replacement* replacement : replacements) {
    if (replacement->begin < at) continue;  // overlaps one applied already
    out.append(bytes.substr(at, replacement->begin - at));
    out += replacement->bytes;
    at = replacement->end;
  }
  out.append(bytes.substr(at));
  return out;
}

FixedFile FixDataFile(std::string_view bytes, const FileRole& role, Encoding encoding,
                      const std::function<void(const Change&)>& on_change) {
  FixedFile fixed{.bytes = std::string(bytes), .changes = {}, .report = CheckDataFile(bytes, role, encoding)};
  for (std::size_t round = 0; round < kRoundsAtMost && !fixed.report.changes.empty(); ++round) {
    std::vector<Change> now;
    for (Change& change : fixed.report.changes) {
      if (change.moves_lines) now.push_back(std::move(change));
    }
    if (now.empty()) now = std::move(fixed.report.changes);
    fixed.bytes = ApplyChanges(fixed.bytes, now);
    if (on_change) {
      std::ranges::for_each(now, on_change);
    } else {
      std::ranges::move(now, std::back_inserter(fixed.changes));
    }
    now = {};  // before the next check, which needs the memory
    fixed.report = CheckDataFile(fixed.bytes, role, encoding);
  }
  return fixed;
}

bool ReplaceFile(const std::string& name, std::string_view bytes) {
  const std::optional<platform::StagedFile> staged = platform::StageFile(name, bytes);
  if (!staged) return false;
  if (platform::CommitStagedFile(*staged)) return true;
  platform::DiscardStagedFile(*staged);
  return false;
}

std::string UnifiedDiff(std::string_view name, std::string_view before, std::string_view after) {
  if (before == after) return {};
  dtl::Diff<std::string, std::vector<std::string>> diff(Lines(before), Lines(after));
  diff.compose();
  diff.composeUnifiedHunks();
  std::ostringstream out;
  out << "--- " << name << "\n+++ " << name << "\n";
  diff.printUnifiedFormat(out);
  return out.str();
}

}  // namespace yestral::check
