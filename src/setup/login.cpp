// The login block: a few marked lines at the end of ~/.profile that write
// the bulletin and show it at every interactive login, added and removed on
// request only.
#include "daydata/dos_text.h"
#include "platform/platform.h"
#include "setup/setup.h"

namespace yestral::setup {
namespace {

constexpr std::string_view kBlockBegins =
    "# >>> yestral: today's bulletin at login (yestral-setup --undo-login removes this block)\n";
constexpr std::string_view kBlockEnds = "# <<< yestral\n";
// A login script is a page of text; one this large is not edited.
constexpr std::size_t kLoginScriptSizeLimit = std::size_t{1024} * 1024;

// Where the line `line` (with its line feed) begins in `script`, as a whole
// line, from `from` on.
std::size_t FindLine(std::string_view script, std::string_view line, std::size_t from = 0) {
  for (std::size_t at = script.find(line, from); at != std::string_view::npos; at = script.find(line, at + 1)) {
    if (at == 0 || script.at(at - 1) == '\n') return at;
  }
  return std::string_view::npos;
}

std::string HomeSlash(const std::string& home) {
  const std::string tidy = AbsoluteName(home, "/");
  return tidy == "/" ? tidy : tidy + "/";
}

// The bulletin's name in the home directory's configuration, as it holds
// it, or nothing when there is none.
std::optional<std::string> ConfiguredBulletin(const std::string& home) {
  std::optional<config::ConfigurationOnDisk> found = config::ReadHomeConfiguration(AbsoluteName(home, "/"));
  if (!found) return std::nullopt;
  return std::move(found->configuration.outfile);
}

// Writes `bytes` as `name`: in place of the file there, keeping its mode
// (and, through a link, its target), or as a new file.
bool WriteScript(const std::string& name, bool exists, const std::string& bytes) {
  if (!exists) return platform::WriteNewFile(name, bytes) == platform::NewFileOutcome::kWritten;
  return platform::ReplaceWholeFile(name, bytes);
}

Outcome Trouble(const std::string& why) { return {.status = kExitTrouble, .output = {}, .errors = why + "\n"}; }

}  // namespace

std::string LoginBlock(const std::string& bulletin) {
  // $(...) hands yestral a pipe, not the terminal, so it clears nothing and
  // its failure message is shown in place of the bulletin.
  return std::string(kBlockBegins) +
         "case $- in\n"
         "  *i*) (cd && if message=$(yestral); then cat " + ShellWord(bulletin) +
         "; else printf '%s\\n' \"$message\"; fi; printf '\\033[0m\\n') ;;\n"
         "esac\n" + std::string(kBlockEnds);
}

std::optional<std::string> WithLoginBlock(std::string_view script, const std::string& bulletin) {
  if (FindLine(script, kBlockBegins) != std::string_view::npos) return std::nullopt;
  std::string with(script);
  if (!with.empty() && !with.ends_with('\n')) with += '\n';
  return with + LoginBlock(bulletin);
}

std::optional<std::string> WithoutLoginBlock(std::string_view script) {
  const std::size_t begins = FindLine(script, kBlockBegins);
  if (begins == std::string_view::npos) return std::nullopt;
  const std::size_t ends = FindLine(script, kBlockEnds, begins + kBlockBegins.size());
  if (ends == std::string_view::npos) return std::nullopt;
  return std::string(script.substr(0, begins)) + std::string(script.substr(ends + kBlockEnds.size()));
}

Outcome AddLogin(const std::string& home) {
  const std::optional<std::string> bulletin = ConfiguredBulletin(home);
  if (!bulletin) {
    return {.status = kExitRefused,
            .output = {},
            .errors = "there is no " + std::string(config::kConfigurationName) + " in the home directory " +
                      AbsoluteName(home, "/") + " yet; run yestral-setup first\n"};
  }
  const std::string script = HomeSlash(home) + std::string(kLoginScript);
  const bool exists = platform::NameExists(script);
  std::string old_bytes;
  if (exists) {
    platform::FileBytes bytes = platform::ReadFileBytes(script, kLoginScriptSizeLimit);
    if (bytes.outcome != platform::ReadOutcome::kRead) return Trouble("cannot read " + script);
    old_bytes = std::move(bytes.bytes);
  }
  const std::optional<std::string> with = WithLoginBlock(old_bytes, *bulletin);
  if (!with) return {.status = kExitDone, .output = script + " holds the login block already\n", .errors = {}};
  if (!WriteScript(script, exists, *with)) return Trouble("cannot write " + script + "; it is as it was");
  std::string output = "Added the login block to " + script +
                       ": every login in a terminal writes today's bulletin and shows it"
                       " (yestral-setup --undo-login removes the block)\n";
  for (const std::string_view other : {".bash_profile", ".bash_login"}) {
    if (platform::NameExists(HomeSlash(home) + std::string(other))) {
      output += "Note: bash reads ~/" + std::string(other) + " at login instead of ~/" + std::string(kLoginScript) +
                ", unless that file reads ~/" + std::string(kLoginScript) + " itself\n";
      break;
    }
  }
  return {.status = kExitDone, .output = output, .errors = {}};
}

Outcome RemoveLogin(const std::string& home) {
  const std::string script = HomeSlash(home) + std::string(kLoginScript);
  if (!platform::NameExists(script)) {
    return {.status = kExitDone, .output = "There is no " + script + ", so no login block to remove\n", .errors = {}};
  }
  const platform::FileBytes bytes = platform::ReadFileBytes(script, kLoginScriptSizeLimit);
  if (bytes.outcome != platform::ReadOutcome::kRead) return Trouble("cannot read " + script);
  const std::optional<std::string> without = WithoutLoginBlock(bytes.bytes);
  if (!without) return {.status = kExitDone, .output = script + " holds no login block of yestral's\n", .errors = {}};
  // Nothing else in it: the file is the one --login created, and goes too.
  if (without->empty()) {
    if (!platform::RemoveFile(script)) return Trouble("cannot remove " + script + "; it is as it was");
    return {.status = kExitDone, .output = "Removed " + script + ", which held only the login block\n", .errors = {}};
  }
  if (!WriteScript(script, true, *without)) return Trouble("cannot write " + script + "; it is as it was");
  return {.status = kExitDone, .output = "Removed the login block from " + script + "\n", .errors = {}};
}

}  // namespace yestral::setup
