// The daily mail: yestral-setup --mail gives the address to the user
// service that the package ships (yestral-mail.service, started every
// morning by yestral-mail.timer) in a drop-in of the user's own, and turns
// the timer on.
#include "mail/mail.h"
#include "platform/platform.h"
#include "setup/setup.h"

namespace yestral::setup {
namespace {

// SetUpMail makes its checks before it writes: the address first, then the home directory's
// configuration. Once both pass, it creates the drop-in's directory, writes the file and calls
// systemctl twice. UserUnitDirectory chooses the place and MailDropIn makes the bytes, with
// UnitQuoted keeping the address in one piece. A step that fails ends the run with an Outcome of
// its own, and what was written before it stays.
constexpr std::string_view kDropInName = "address.conf";
constexpr std::string_view kSystemctl = "systemctl";

// `value` as a quoted word of a unit file: backslashes and quotes escaped,
// and "%", which begins a specifier, doubled.
std::string UnitQuoted(std::string_view value) {
  std::string quoted = "\"";
  for (const char byte : value) {
    // The escape goes in ahead of the byte itself, so a"b%c comes out as "a\"b%%c" with its outer
    // quotes.
    if (byte == '\\' || byte == '"') quoted += '\\';
    if (byte == '%') quoted += '%';
    quoted += byte;
  }
  return quoted + "\"";
}

// The root keeps its single slash, where a plain append would make two.
std::string Slashed(const std::string& directory) {
  return directory.ends_with('/') ? directory : directory + "/";
}

Outcome Trouble(const std::string& why) { return {.status = kExitTrouble, .output = {}, .errors = why + "\n"}; }

}  // namespace

// The whole assignment, name and address together, is quoted as one word, since systemd would
// split an unquoted one at a space into two assignments.
std::string MailDropIn(const std::string& address) {
  return "# Written by yestral-setup --mail: where the daily mail of yestral-mail.timer goes.\n"
         "[Service]\n"
         "Environment=" +
         UnitQuoted(std::string(kMailAddressVariable) + "=" + address) + "\n";
}

std::string UserUnitDirectory(const std::string& home, const std::optional<std::string>& config_home) {
  // An empty or relative value is passed over in favour of .config below the home; "/srv/conf"
  // gives "/srv/conf/systemd/user/".
  if (config_home && config_home->starts_with('/')) return Slashed(*config_home) + "systemd/user/";
  return Slashed(AbsoluteName(home, "/")) + ".config/systemd/user/";
}

Outcome SetUpMail(const std::string& home, const std::optional<std::string>& config_home, const std::string& address) {
  // Both refusals come before the first directory is made, which keeps the message's "nothing was
  // written" true.
  if (const std::optional<std::string> why = mail::WhyRefused(address)) {
    return {.status = kExitRefused, .output = {}, .errors = "--mail: " + *why + "; nothing was written\n"};
  }
  if (!config::ReadHomeConfiguration(AbsoluteName(home, "/"))) {
    return {.status = kExitRefused,
            .output = {},
            .errors = "there is no " + std::string(config::kConfigurationName) + " in the home directory " +
                      AbsoluteName(home, "/") + " yet, which the daily mail is made from; run yestral-setup first\n"};
  }
  // systemd reads drop-ins from a directory named after the unit with ".d" added, so this name
  // must follow the service's.
  const std::string directory = UserUnitDirectory(home, config_home) + std::string(kMailService) + ".d";
  if (!platform::CreateDirectories(directory)) return Trouble("cannot create the directory " + directory);
  const std::string drop_in = directory + "/" + std::string(kDropInName);
  const std::string bytes = MailDropIn(address);
  // A second --mail with another address replaces the earlier drop-in; WriteNewFile serves only a
  // name that is not there yet.
  const bool written = platform::NameExists(drop_in)
                           ? platform::ReplaceWholeFile(drop_in, bytes)
                           : platform::WriteNewFile(drop_in, bytes) == platform::NewFileOutcome::kWritten;
  if (!written) return Trouble("cannot write " + drop_in + "; the daily mail is not set up");

  std::string output = "Wrote " + drop_in + ": the daily mail goes to " + address + "\n";
  const std::string timer = std::string(kMailTimer);
  const std::string turn_on = "systemctl --user daemon-reload && systemctl --user enable --now " + timer;
  const std::string systemctl(kSystemctl);
  // The reload must come first, so that the user manager knows the new drop-in before "enable
  // --now" starts the timer.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--user", "daemon-reload"}, std::vector<std::string>{"--user", "enable", "--now", timer}}) {
    const platform::ProgramOutcome ran = platform::RunProgram(systemctl, arguments, "");
    if (!ran.started || ran.exit_status != 0) {
      std::string why = !ran.started ? "cannot run systemctl: " + ran.failure : "systemctl could not turn it on";
      why += "; turn the timer on in your session with: ";
      why += turn_on;
      why += '\n';
      // The output still names the drop-in, which stays in place, and the error holds both
      // commands to finish by hand.
      return {.status = kExitTrouble, .output = output, .errors = why};
    }
  }
  output += "Turned on " + timer + ": every morning at 7:00 (or at the next start after that) yestral-mail mails" +
            " the bulletin to " + address + "\n";
  // A missing sendmail is only a note: the timer is on by now, and the status stays kExitDone.
  if (!platform::NameExists(std::string(mail::kDefaultSendmail))) {
    output += "Note: this machine has no " + std::string(mail::kDefaultSendmail) +
              ": install a mail transfer agent, such as msmtp-mta, nullmailer or postfix\n";
  }
  return {.status = kExitDone, .output = output, .errors = {}};
}

}  // namespace yestral::setup
