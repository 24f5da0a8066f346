// --fix: the changes the check proposes, applied in one pass, and the unified
// diff that --diff shows of them.
#include <algorithm>
#include <dtl.hpp>
#include <iterator>
#include <sstream>

#include "check.h"
#include "lines.h"

namespace yestral::check {
namespace {

std::vector<std::string> Lines(std::string_view bytes) {
  std::vector<std::string> lines;
  for (std::size_t begin = 0; begin < bytes.size();) {
    const std::size_t end = std::min(bytes.find('\n', begin), bytes.size());
    lines.emplace_back(bytes.substr(begin, end - begin));
    begin = end + 1;
  }
  return lines;
}

// Whether the check can propose a change that moves lines: a byte order
// mark, or a CR followed by something other than a CR or an LF.
bool MayMoveLines(std::string_view bytes) {
  if (bytes.starts_with(kByteOrderMark)) return true;
  for (std::size_t at = bytes.find('\r'); at != std::string_view::npos; at = bytes.find('\r', at + 1)) {
    if (at + 1 < bytes.size() && bytes[at + 1] != '\n' && bytes[at + 1] != '\r') return true;
  }
  return false;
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
                      const std::function<void(const Change&)>& on_change, bool changes_left) {
  FixedFile fixed;
  const auto made = [&](Change&& change) {
    if (on_change) {
      on_change(change);
    } else {
      fixed.changes.push_back(std::move(change));
    }
  };
  // The byte order mark and the line ends first: the records' own changes
  // are made on the lines as they then stand.
  std::string moved;
  if (MayMoveLines(bytes)) {
    std::vector<Change> moving = LineMovingChanges(bytes, role, encoding);
    if (!moving.empty()) {
      moved = ApplyChanges(bytes, moving);
      bytes = moved;
      for (Change& change : moving) made(std::move(change));
    }
  }
  // Then every record line's change, applied as the check reaches it.
  fixed.bytes.reserve(bytes.size() + bytes.size() / 8);
  std::size_t copied = 0;
  (void)CheckDataFile(bytes, role, encoding, [&](Change&& change) {
    for (const Replacement& replacement : change.replacements) {
      fixed.bytes.append(bytes.substr(copied, replacement.begin - copied));
      fixed.bytes += replacement.bytes;
      copied = replacement.end;
    }
    made(std::move(change));
  });
  fixed.bytes.append(bytes.substr(copied));
  moved = {};
  fixed.report = changes_left ? CheckDataFile(fixed.bytes, role, encoding) : FindTraps(fixed.bytes, role, encoding);
  return fixed;
}

bool ReplaceFile(const std::string& name, std::string_view bytes) {
  const std::optional<platform::StagedFile> staged = platform::StageFile(name, bytes);
  if (!staged) return false;
  if (platform::CommitStagedFile(*staged)) return true;
  platform::DiscardStagedFile(*staged);
  return false;
}

ReplacedFile ReplaceDataFile(const platform::FileBytes& original, std::string_view bytes) {
  ReplacedFile result;
  std::optional<platform::StagedFile> staged = platform::StageReplacement(original, bytes, &result.reason);
  if (!staged) return result;
  result.not_kept = std::move(staged->not_kept);
  result.written = platform::CommitStagedFile(*staged, &result.reason);
  return result;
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
