// The one rule for what may be the bulletin.
#include <algorithm>
#include <iterator>

#include "config.h"
#include "daydata/daydata.h"

namespace yestral::config {
namespace {

using platform::EntryPlace;
using platform::EqualIgnoringAsciiCase;

// Whether two entries are one: the same name in any letter case (the run
// opens YEST.JUN for yest.jun) in the same directory, told by its identity,
// or by its name where neither directory exists yet.
bool SameEntry(const EntryPlace& a, const EntryPlace& b) {
  if (!EqualIgnoringAsciiCase(a.entry, b.entry)) return false;
  if (a.directory && b.directory) return *a.directory == *b.directory;
  // Reached when at least one directory has no identity. If only one of them exists the entries
  // cannot be one, so the directory names are compared only when both are missing.
  return !a.directory && !b.directory && EqualIgnoringAsciiCase(a.directory_name, b.directory_name);
}

std::optional<BulletinRefusal> RefusalOf(platform::CreateObstacle obstacle) {
  switch (obstacle) {
    case platform::CreateObstacle::kNoDirectory:
      return BulletinRefusal::kNoDirectory;
    case platform::CreateObstacle::kDirectoryNotWritable:
      return BulletinRefusal::kDirectoryNotWritable;
    case platform::CreateObstacle::kDirectory:
      return BulletinRefusal::kDirectory;
    case platform::CreateObstacle::kReadOnly:
      return BulletinRefusal::kReadOnly;
    case platform::CreateObstacle::kNoFile:
      return BulletinRefusal::kNoFile;
  }
  // The switch has no default label, so a compiler can warn when an enumerator is added. A value
  // outside the cases ends here and still refuses the bulletin.
  return BulletinRefusal::kNoFile;
}

}  // namespace

std::vector<std::string> InputNames(const std::string& prefix, const std::optional<std::string>& configuration) {
  std::vector<std::string> names;
  if (configuration) names.push_back(*configuration);
  std::ranges::transform(daydata::DataFilesUnder(prefix), std::back_inserter(names),
                         [](const daydata::DataFileName& file) { return file.name; });
  return names;
}

std::optional<BulletinRefusal> RefuseBulletin(const std::string& outfile, const std::string& prefix,
                                              const std::optional<std::string>& configuration) {
  // Tested before LookAtRunFiles, so that an unusable name costs no look at the inputs. The
  // overload below tests again for callers that bring their own RunFiles.
  if (outfile.empty() || outfile.find('\0') != std::string::npos) return BulletinRefusal::kNoName;
  return RefuseBulletin(outfile, LookAtRunFiles(outfile, prefix, configuration));
}

RunFiles LookAtRunFiles(const std::string& outfile, const std::string& prefix,
                        const std::optional<std::string>& configuration) {
  std::vector<std::string> names = InputNames(prefix, configuration);
  // The bulletin goes last so that one ReachOfNames call covers it and the inputs. The split below
  // relies on one result per name, in the same order: names A, B and outfile C give a bulletin C
  // and inputs A, B.
  names.push_back(outfile);
  RunFiles files{.bulletin = {}, .inputs = platform::ReachOfNames(names)};
  files.bulletin = std::move(files.inputs.back());
  // Left among the inputs, the bulletin would be compared with itself and refused as one of them.
  files.inputs.pop_back();
  return files;
}

std::vector<platform::FileIdentity> RunFiles::InputIdentities() const {
  std::vector<platform::FileIdentity> identities;
  for (const platform::NameReach& input : inputs) {
    // An input without an identity is left out, so the result can be shorter than inputs and its
    // positions do not match theirs.
    if (input.identity) identities.push_back(*input.identity);
  }
  return identities;
}

// The first refusal that applies is the one reported, so the order matters: an outfile that is the
// configuration in use gives kNamesAnInput, not kNamesAConfiguration.
std::optional<BulletinRefusal> RefuseBulletin(const std::string& outfile, const RunFiles& files) {
  if (outfile.empty() || outfile.find('\0') != std::string::npos) return BulletinRefusal::kNoName;
  const platform::NameReach& bulletin = files.bulletin;
  const std::vector<platform::NameReach>& inputs = files.inputs;
  const std::optional<platform::FileIdentity>& bulletin_file = bulletin.identity;
  const auto reaches_bulletin = [&bulletin](const EntryPlace& place) {
    return std::ranges::any_of(bulletin.entries, [&place](const EntryPlace& entry) { return SameEntry(entry, place); });
  };
  const auto is_bulletin = [&](const platform::NameReach& input) {
    // Two empty optionals compare equal, so without the test of bulletin_file a bulletin not there
    // yet would match every missing input. Identity catches one file under two names, such as a
    // hard link; the entries catch names whose file does not exist yet.
    return (bulletin_file && input.identity == bulletin_file) || std::ranges::any_of(input.entries, reaches_bulletin);
  };
  if (std::ranges::any_of(inputs, is_bulletin)) return BulletinRefusal::kNamesAnInput;
  // The directory plays no part here: YESTRAL.CFG is refused wherever it lies, also when it is
  // only one of several entries the bulletin reaches.
  if (std::ranges::any_of(bulletin.entries, [](const EntryPlace& entry) {
        return EqualIgnoringAsciiCase(entry.entry, kConfigurationName);
      })) {
    return BulletinRefusal::kNamesAConfiguration;
  }
  // Unlike the checks above, this asks the platform about outfile itself instead of using what
  // files holds.
  if (const std::optional<platform::CreateObstacle> obstacle = platform::ObstacleToCreating(outfile)) {
    return RefusalOf(*obstacle);
  }
  return std::nullopt;
}

// Each reason is a string literal, so the view stays valid after the call.
std::string_view RefusalReason(BulletinRefusal refusal) {
  switch (refusal) {
    case BulletinRefusal::kNoName:
      return "it has no name a file can have";
    case BulletinRefusal::kNamesAnInput:
      return "it would take the place of one of the files yestral reads (the configuration, a day file or wit.wit,"
             " in any letter case and by any name or link that reaches it), whether that file is there yet or not";
    case BulletinRefusal::kNamesAConfiguration:
      return "a file named yestral.cfg would be taken for the configuration by a later run";
    case BulletinRefusal::kNoDirectory:
      return "its directory does not exist";
    case BulletinRefusal::kDirectoryNotWritable:
      return "its directory takes no new file from you";
    case BulletinRefusal::kDirectory:
      return "it is a directory";
    case BulletinRefusal::kReadOnly:
      return "it is read-only";
    case BulletinRefusal::kNoFile:
      return "it is a FIFO, a socket or a device, not a file";
  }
  return "it cannot be written";
}

}  // namespace yestral::config
