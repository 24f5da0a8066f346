// The plan of a setup: the names it will write, in the configuration of the
// home directory relative to it, checked against the limits of the
// configuration file.
#include <algorithm>
#include <filesystem>

#include "cli/finding.h"
#include "setup/setup.h"

namespace yestral::setup {
namespace {

// Works out names and writes nothing. MakePlan makes the requested or default names absolute,
// refuses those the configuration cannot carry, and fits them into two configuration files: one
// for the home directory, with names relative to it, and one for the search path, with absolute
// names. The first must keep the limits or the result is an error text instead of a Plan; the
// second is simply left out. AbsoluteName and ShellWord serve the login block as well.
constexpr std::string_view kBulletinNameInHome = "today.txt";
constexpr std::string_view kDataDirectoryInHome = "yestral";

std::string Bytes(std::size_t count) { return cli::Counted(count, "byte", "bytes"); }

// `name` (absolute and tidy) as the home directory's configuration holds it:
// relative to the home directory where it lies below it, as it is elsewhere.
std::string FromHome(const std::string& name, const std::string& home_slash) {
  // home_slash ends in a slash, so /home/ann2/x is left whole. /home/ann/yestral/ becomes
  // "yestral/", and the home directory itself becomes an empty prefix.
  return name.starts_with(home_slash) ? name.substr(home_slash.size()) : name;
}

// Why `configuration` cannot be read back as written; empty when it can.
std::string LimitProblems(const ConfigurationFile& configuration) {
  // Both names are checked before returning, so one run reports both problems. Sizes are in bytes,
  // so a letter that takes two in UTF-8 counts twice.
  std::string problems;
  if (configuration.prefix.size() > config::kPrefixMost) {
    problems += "the data directory " + configuration.prefix + " has " + Bytes(configuration.prefix.size()) +
                " with its final \"/\", but it may have at most " + Bytes(config::kPrefixMost) + " with its final \"/\"\n";
  }
  if (configuration.bulletin.size() > config::kBulletinNameLimit) {
    problems += "the bulletin " + configuration.bulletin + " has " + Bytes(configuration.bulletin.size()) +
                ", but its name may have at most " + Bytes(config::kBulletinNameLimit) + "\n";
  }
  return problems;
}

}  // namespace

std::string AbsoluteName(std::string_view name, std::string_view working_directory) {
  std::filesystem::path path(name);
  if (!name.starts_with('/')) path = std::filesystem::path(working_directory) / path;
  // Works on the text alone, without following links: "../x/" from /home/ann gives /home/x. An
  // empty name gives the working directory, and the loop leaves the root its slash.
  std::string tidy = path.lexically_normal().generic_string();
  while (tidy.size() > 1 && tidy.back() == '/') tidy.pop_back();
  return tidy;
}

std::variant<Plan, std::string> MakePlan(const Request& request, const Surroundings& surroundings) {
  Plan plan;
  plan.home = AbsoluteName(surroundings.home, surroundings.working_directory);
  const std::string home_slash = plan.home == "/" ? plan.home : plan.home + "/";
  plan.data_directory = request.directory ? AbsoluteName(*request.directory, surroundings.working_directory)
                                          : home_slash + std::string(kDataDirectoryInHome);
  // AbsoluteName took the final slash off, and the prefix needs it; the root still has its own.
  if (plan.data_directory != "/") plan.data_directory += '/';
  plan.bulletin = request.bulletin ? AbsoluteName(*request.bulletin, surroundings.working_directory)
                                   : home_slash + std::string(kBulletinNameInHome);
  // Checked on the finished names, since the home or the current directory may bring in such a
  // byte even where the defaults are used.
  if (!config::CanStandInTheFile(plan.data_directory) || !config::CanStandInTheFile(plan.bulletin)) {
    return std::string("the names of the data directory and of the bulletin cannot hold a line feed, a carriage"
                       " return or a Ctrl-Z: the configuration file could not carry them\n");
  }

  plan.home_configuration = {.file = home_slash + std::string(config::kConfigurationName),
                             .prefix = FromHome(plan.data_directory, home_slash),
                             .bulletin = FromHome(plan.bulletin, home_slash),
                             .ahead = request.ahead.value_or(0)};
  // The limits apply to the names as shortened, so a long home directory does no harm to names
  // below it.
  if (const std::string problems = LimitProblems(plan.home_configuration); !problems.empty()) {
    // The default named is that of the name which is too long.
    const bool prefix_too_long = plan.home_configuration.prefix.size() > config::kPrefixMost;
    const bool bulletin_too_long = plan.home_configuration.bulletin.size() > config::kBulletinNameLimit;
    std::string defaults;
    if (prefix_too_long) defaults = std::string(kDataDirectoryInHome) + "/ for the data directory";
    if (prefix_too_long && bulletin_too_long) defaults += " and ";
    if (bulletin_too_long) defaults += std::string(kBulletinNameInHome) + " for the bulletin";
    return problems + "Nothing was written. Names below the home directory " + plan.home +
           " are written relative to it, so a shorter name there will do, such as the default " + defaults + ".\n";
  }

  const std::string configuration_directory = home_slash + std::string(kConfigurationDirectory);
  const ConfigurationFile everywhere{.file = configuration_directory + "/" + std::string(config::kConfigurationName),
                                     .prefix = plan.data_directory,
                                     .bulletin = plan.bulletin,
                                     .ahead = request.ahead.value_or(0)};
  // Absolute names are longer: "yestral/" has 8 bytes, but /home/annabelle/yestral/ has 24, over
  // the limit of 22. The setup then goes on without this second file.
  if (LimitProblems(everywhere).empty()) plan.search_path_configuration = everywhere;
  plan.configuration_directory_on_search_path =
      std::ranges::any_of(surroundings.search_path, [&](const std::string& entry) {
        // Entries are tidied before comparing, so one with a final slash matches too, and an empty
        // one stands for the current directory.
        return AbsoluteName(entry, surroundings.working_directory) == configuration_directory;
      });
  return plan;
}

std::string ShellWord(const std::string& word) {
  constexpr std::string_view kPlain = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789/._-+:~,@";
  // An empty word is quoted as well, since the shell would otherwise drop it.
  if (!word.empty() && word.find_first_not_of(kPlain) == std::string::npos) return word;
  std::string quoted = "'";
  // Nothing can be escaped inside single quotes, so each quote closes the string, adds an escaped
  // quote and opens it again: it's becomes 'it'\''s'.
  for (const char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace yestral::setup
