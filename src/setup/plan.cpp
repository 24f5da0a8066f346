// The plan of a setup: the absolute names it will write, checked against the
// limits of the configuration file, and a shorter place where they fail.
#include <algorithm>
#include <array>
#include <filesystem>

#include "setup/setup.h"

namespace yestral::setup {
namespace {

constexpr std::string_view kBulletinNameInDirectory = "today.txt";

std::string Bytes(std::size_t count) { return std::to_string(count) + (count == 1 ? " byte" : " bytes"); }

// Bytes a configuration line cannot carry: the line feed ends it, a carriage
// return is dropped on reading, Ctrl-Z ends the file.
bool HoldsUnreadableByte(std::string_view name) { return name.find_first_of("\n\r\x1a") != std::string_view::npos; }

std::string LastComponent(std::string_view home) {
  const std::size_t slash = home.rfind('/');
  return std::string(slash == std::string_view::npos ? home : home.substr(slash + 1));
}

// A directory outside the home directory whose name fits, for the user to
// create: /srv holds data this machine serves, one directory per user.
std::string ShorterDataDirectory(std::string_view home) {
  std::string user = LastComponent(home);
  if (user.empty()) user = "me";
  for (const std::string_view parent : {"/srv/yestral/", "/yestral/"}) {
    std::string candidate = std::string(parent) + user + "/";
    if (candidate.size() <= kPrefixMost) return candidate;
  }
  return "/yestral/" + user.substr(0, kPrefixMost - std::string_view("/yestral//").size()) + "/";
}

// What to run instead: the data directory moved to a shorter place when it is
// too long, and the bulletin put into the data directory when it is.
std::string Proposal(const Request& request, const Surroundings& surroundings, const Plan& plan) {
  const std::string short_directory = ShorterDataDirectory(AbsoluteName(surroundings.home, "/"));
  std::string directory = plan.data_directory.size() > kPrefixMost ? short_directory : plan.data_directory;
  std::string bulletin = request.bulletin.value_or("");
  if (plan.bulletin.size() > kBulletinNameMost) {
    if (directory.size() + kBulletinNameInDirectory.size() > kBulletinNameMost) directory = short_directory;
    bulletin = directory + std::string(kBulletinNameInDirectory);
  }
  const std::string bare = directory.size() > 1 ? directory.substr(0, directory.size() - 1) : directory;
  std::string command = "yestral-setup";
  if (request.examples) command += " --examples";
  if (request.force) command += " --force";
  if (!bulletin.empty()) command += " --bulletin " + ShellWord(bulletin);
  if (request.directory || directory != plan.data_directory) command += " " + ShellWord(bare);
  if (directory != short_directory) return "This would do:\n    " + command + "\n";
  // A plain mkdir for the user's own directory: it fails, and so hands over
  // nothing, where that directory is there already (someone else's, say).
  const std::size_t parent_end = bare.rfind('/');
  const std::string parent = parent_end == 0 || parent_end == std::string::npos ? "/" : bare.substr(0, parent_end);
  return "A shorter place will do, such as " + directory +
         ", a real directory (not a link into the home directory) that root creates for you:\n"
         "    sudo mkdir -p " + ShellWord(parent) + " && sudo mkdir " + ShellWord(bare) + " && sudo chown \"$(id -un)\": " +
         ShellWord(bare) + "\n    " + command + "\n";
}

}  // namespace

std::string AbsoluteName(std::string_view name, std::string_view working_directory) {
  std::filesystem::path path(name);
  if (!name.starts_with('/')) path = std::filesystem::path(working_directory) / path;
  std::string tidy = path.lexically_normal().generic_string();
  while (tidy.size() > 1 && tidy.back() == '/') tidy.pop_back();
  return tidy;
}

std::variant<Plan, std::string> MakePlan(const Request& request, const Surroundings& surroundings) {
  const std::string home = AbsoluteName(surroundings.home, surroundings.working_directory);
  const std::string home_slash = home == "/" ? home : home + "/";
  Plan plan;
  plan.data_directory =
      request.directory ? AbsoluteName(*request.directory, surroundings.working_directory) : home_slash + "yestral";
  if (plan.data_directory != "/") plan.data_directory += '/';
  plan.bulletin = request.bulletin ? AbsoluteName(*request.bulletin, surroundings.working_directory)
                                   : home_slash + std::string(kBulletinNameInDirectory);
  plan.configuration_directory = home_slash + std::string(kConfigurationDirectory);
  plan.configuration_file = plan.configuration_directory + "/" + std::string(config::kConfigurationName);
  plan.configuration_on_search_path = std::ranges::any_of(surroundings.search_path, [&](const std::string& entry) {
    return AbsoluteName(entry, surroundings.working_directory) == plan.configuration_directory;
  });

  std::string problems;
  if (HoldsUnreadableByte(plan.data_directory) || HoldsUnreadableByte(plan.bulletin)) {
    return std::string("the names of the data directory and of the bulletin cannot hold a line feed, a carriage"
                       " return or a Ctrl-Z: the configuration file could not carry them\n");
  }
  const bool prefix_too_long = plan.data_directory.size() > kPrefixMost;
  const bool bulletin_too_long = plan.bulletin.size() > kBulletinNameMost;
  if (prefix_too_long) {
    problems += "the data directory " + plan.data_directory + " has " + Bytes(plan.data_directory.size()) +
                " with its final \"/\", but yestral reads at most " + Bytes(kPrefixMost) + " of it\n";
  }
  if (bulletin_too_long) {
    problems += "the bulletin " + plan.bulletin + " has " + Bytes(plan.bulletin.size()) +
                ", but yestral reads at most " + Bytes(kBulletinNameMost) + " of its name\n";
  }
  if (problems.empty()) return plan;
  return problems + "Nothing was written. " + Proposal(request, surroundings, plan);
}

std::string ShellWord(const std::string& word) {
  constexpr std::string_view kPlain = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789/._-+:~,@";
  if (!word.empty() && word.find_first_not_of(kPlain) == std::string::npos) return word;
  std::string quoted = "'";
  for (const char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string ConfigurationText(const Plan& plan) { return plan.data_directory + "\n" + plan.bulletin + "\n"; }

}  // namespace yestral::setup
