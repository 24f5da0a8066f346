// yestral-mail: the bulletin of today or of any date delivered where its
// reader is: as a mail through the system's mail program, as an HTML page,
// or as a desktop notice.
#include "check/check.h"
#include "cli/command_line.h"
#include "config/config.h"
#include "dataset/dataset.h"
#include "mail/mail.h"
#include "platform/platform.h"
#include "run/run.h"

namespace {

using namespace yestral;

constexpr std::string_view kProgram = "yestral-mail: ";

// Callers pass a bare sentence: the program's name goes in front here and the line feed behind, so
// a message that brought either would show it twice.
void Complain(const std::string& message) {
  platform::WriteErrorReport(std::string(kProgram) + cli::Printable(message, "\n") + "\n");
}

// ParseAndRun fills this after its checks and Deliver only reads it. An empty string means the
// option was not given: no page for html, DefaultSender() for from.
struct Options {
  // A year of 0 marks a date without a year, which Deliver completes with the current one for its
  // wording.
  std::optional<platform::LocalDate> date;  // nothing: today
  std::vector<std::string> to;
  std::string from;
  std::string sendmail{mail::kDefaultSendmail};
  // Wins over `to`: with both given, the message is printed with its To header and no mail program
  // runs.
  bool print = false;
  std::string html;  // "-": standard output
  bool notify = false;
  std::string into;
  daydata::Encoding encoding = daydata::Encoding::kUtf8;
};

bool WriteToStandardOutput(std::string_view bytes) {
  platform::OutputStream out;
  out.SetLineFeedsOnly(true);
  out.AttachStandardOutput();
  out.Write(bytes);
  // The result of Close decides alone, since Write's is not looked at here; returning before it
  // would lose the only sign of a failed write.
  if (out.Close()) return true;
  Complain("cannot write to standard output");
  return false;
}

// What the data set says, told at once in the program's own words.
class Told : public dataset::Reporter {
 public:
  // Both kinds are only told and leave the exit status alone; Deliver fails when Find returns
  // nothing, not because something was reported.
  void Note(const cli::Message& line) override { Complain(line.Text()); }
  void Trouble(const cli::Message& line) override { Complain(line.Text()); }
};

// Writes the page to `name` ("-": standard output); false once the user was
// told why not. A file is replaced whole or left as it was; a name that
// yestral reads is refused, as the bulletin's would be, and so is a
// read-only file, its owner's "do not touch".
bool WritePage(const std::string& name, std::string_view page, const dataset::DataSet& data_set) {
  // Tested before the refusals below, because "-" is no file name and must not be checked or
  // replaced as one.
  if (name == "-") return WriteToStandardOutput(page);
  const std::optional<config::BulletinRefusal> refusal =
      config::RefuseBulletin(name, data_set.prefix(), data_set.configuration());
  // Only these two refusals stop the page here; another one returned by RefuseBulletin falls
  // through. Read-only files are asked about separately below, with the same wording taken from
  // RefusalReason.
  if (refusal == config::BulletinRefusal::kNamesAnInput || refusal == config::BulletinRefusal::kNamesAConfiguration) {
    Complain("will not write the page to " + name + ": " + std::string(config::RefusalReason(*refusal)));
    return false;
  }
  if (platform::ObstacleToCreating(name) == platform::CreateObstacle::kReadOnly) {
    Complain("will not write the page to " + name + ": " +
             std::string(config::RefusalReason(config::BulletinRefusal::kReadOnly)));
    return false;
  }
  std::string reason;
  if (!platform::ReplaceWholeFile(name, page, &reason)) {
    Complain("cannot write the page to " + name + (reason.empty() ? "" : ": " + reason) + "; it is left as it was");
    return false;
  }
  return true;
}

// The program's outcome in words; nothing when it ended with status 0.
std::optional<std::string> WhyFailed(const std::string& program, const platform::ProgramOutcome& outcome) {
  // The order matters: exit_status is dereferenced only after the tests above have shown that it
  // holds a value. A mail program that exits with 75 gives "/usr/sbin/sendmail ended with status
  // 75".
  if (!outcome.started) return "cannot run " + program + ": " + outcome.failure;
  if (outcome.signal) return program + " was ended by signal " + std::to_string(*outcome.signal);
  if (!outcome.exit_status) return program + " could not be waited for: " + outcome.failure;
  if (*outcome.exit_status != 0) return program + " ended with status " + std::to_string(*outcome.exit_status);
  return std::nullopt;
}

// Each half falls back on its own: login "ann" without a host name gives "ann@localhost", and
// neither gives "yestral@localhost".
std::string DefaultSender() {
  const std::optional<std::string> login = platform::LoginName();
  const std::optional<std::string> host = platform::HostName();
  return login.value_or("yestral") + "@" + host.value_or("localhost");
}

// The host name as a Message-ID may hold it: letters, digits, "-" and ".".
std::string MessageIdHost() {
  const std::optional<std::string> host = platform::HostName();
  if (!host || host->empty()) return "localhost";
  // One byte outside the set gives up the whole name instead of dropping the byte: "my_host"
  // becomes "localhost", not "myhost".
  for (const char byte : *host) {
    const bool kept = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
                      byte == '-' || byte == '.';
    if (!kept) return "localhost";
  }
  return *host;
}

// Until the bulletin is made, a failure returns at once and nothing is delivered. After that the
// page, the mail and the notice are tried in turn, and a failure is kept in `status` without
// stopping the next: a page that cannot be written still lets the mail go out, and the program
// ends with 1.
int Deliver(const Options& options) {
  std::optional<platform::LocalDate> date = options.date;
  if (!date) date = platform::CurrentLocalDate();
  const std::optional<int> this_year = platform::CurrentLocalYear();
  // A missing current year matters only for a date without one; 2027-01-04 goes on without it.
  if (!date || (date->year == 0 && !this_year)) {
    Complain("cannot read the local date");
    return mail::kExitFailed;
  }
  // `day` always has a year and serves the wording: 01-04 asked for during 2027 reads as 4 January
  // 2027. The run below gets `date` itself, its year still 0 in that case.
  const platform::LocalDay day{.year = date->year != 0 ? date->year : *this_year, .month = date->month, .day = date->day};
  Told told;
  const std::optional<dataset::DataSet> data_set = dataset::Find({.into = options.into}, told);
  if (!data_set) return mail::kExitFailed;

  // The preview's run, its pieces kept: the run has told what ended it.
  bulletin::Document pieces;
  // With a search at hand the run follows it; otherwise it reads the files under the data set's
  // prefix. Both fill `pieces`, which is used only after kExitComplete.
  const int ran = data_set->search() ? run::RunPreview(*date, *data_set->search(), pieces)
                                     : run::RunPreviewOfFiles(*date, data_set->prefix(), pieces);
  if (ran != run::kExitComplete) {
    Complain("the bulletin of " + mail::DateWords(day) + " could not be made; nothing was delivered");
    return mail::kExitFailed;
  }
  // The conversion happens once, here, so the page, both parts of the mail and the notice share
  // one UTF-8 document. `pieces` is moved from and must not be read afterwards.
  const bulletin::Document document = mail::InUtf8(std::move(pieces), options.encoding);
  const std::string subject = "Yestral bulletin for " + mail::DateWords(day);
  int status = mail::kExitDone;

  if (!options.html.empty() && !WritePage(options.html, bulletin::HtmlPage(document, subject), *data_set)) {
    status = mail::kExitFailed;
  }
  if (options.print || !options.to.empty()) {
    // The moment of sending, not the bulletin's date: a bulletin for another day still carries the
    // present time in its Date header, and the Message-ID is made from the same reading. Failing
    // here returns at once, so a notice asked for is not shown either.
    const std::optional<platform::LocalTime> now = platform::LocalTimeNow();
    if (!now) {
      Complain("cannot read the local time for the mail's date");
      return mail::kExitFailed;
    }
    const mail::Message message{.from = options.from.empty() ? DefaultSender() : options.from,
                                .to = options.to,
                                .subject = subject,
                                .date = *now,
                                .message_id = mail::NewMessageId(*now, MessageIdHost()),
                                .boundary = mail::NewBoundary(),
                                .plain = bulletin::PlainText(document),
                                .html = bulletin::HtmlPage(document, subject)};
    const std::string text = mail::MessageText(message);
    if (options.print) {
      if (!WriteToStandardOutput(text)) status = mail::kExitFailed;
    } else {
      // The addresses travel in the headers (-t), never on the command
      // line; -oi keeps a line of a lone "." from ending the message.
      const platform::ProgramOutcome sent = platform::RunProgram(options.sendmail, {"-t", "-oi"}, text);
      if (const std::optional<std::string> why = WhyFailed(options.sendmail, sent)) {
        Complain(*why + "; the mail was not sent");
        status = mail::kExitFailed;
      }
    }
  }
  if (options.notify) {
    const std::string program(mail::kNotifySend);
    // The notice travels entirely in the arguments, so standard input is empty.
    const platform::ProgramOutcome shown = platform::RunProgram(program, mail::NoticeArguments(document, day), "");
    if (const std::optional<std::string> why = WhyFailed(program, shown)) {
      Complain(*why + "; no notice was shown");
      status = mail::kExitFailed;
    }
  }
  return status;
}

// Every refusal comes before Deliver is called, so a wrong command line ends with status 2 and
// leaves no page written or mail sent.
int ParseAndRun(int argc, char** argv) {
  cli::CommandLine command_line(
      "yestral-mail", YESTRAL_VERSION,
      "Delivers the bulletin of today, or of DATE: as a mail through the system's mail program, as an HTML page or as a"
      " desktop notice.\nThe data files are those of the yestral.cfg that yestral finds, or those in --into DIR.");
  Options options;
  // The entries are references that Parse fills in, so their text and values mean something only
  // after it has returned. Flags differ: they are bound straight to the fields of `options`.
  const cli::Entry& date = command_line.Value("--date", "DATE", "The bulletin of that date (MM-DD or YYYY-MM-DD)",
                                              "a date, as MM-DD or YYYY-MM-DD");
  const cli::Entry& to = command_line.Values(
      "--to", "ADDRESS", "Mail the bulletin to ADDRESS (any number of times)", "a mail address");
  const cli::Entry& from =
      command_line.Value("--from", "ADDRESS", "The sender (default: your login at this host)", "a mail address");
  const cli::Entry& sendmail = command_line.Value(
      "--sendmail", "PROGRAM", "The mail program that takes the message (default: /usr/sbin/sendmail)",
      "a program's name", cli::Completion::kFile);
  command_line.Flag("--print", options.print, "Write the whole message to standard output, and send nothing");
  const cli::Entry& html = command_line.Value("--html", "FILE", "Write the bulletin as an HTML page to FILE (- for standard output)",
                                              "the name of the page, or - for standard output", cli::Completion::kFile);
  command_line.Flag("--notify", options.notify, "Show the date and its birthdays as a desktop notice");
  const cli::Entry& into = command_line.Value("--into", "DIR", "Read the data files in DIR instead",
                                              "the directory of the data files", cli::Completion::kDirectory);
  const cli::Entry& encoding = command_line.Choice(
      "--encoding", "NAME",
      "How the data files are written: utf8 (utf-8), latin1 (iso-8859-1) or cp437 (ibm437), in any letter case"
      " (default utf8); what is delivered is always UTF-8",
      daydata::EncodingNames());
  // Deliver runs the mail program only for recipients, so --sendmail has no use without --to.
  command_line.Needs(sendmail, to);

  // A value means that the command line has already settled the outcome, and it becomes the exit
  // status; nothing means go on.
  if (const std::optional<int> ended = command_line.Parse(argc, argv, mail::kExitDone, mail::kExitWrongUsage)) {
    return *ended;
  }
  if (cli::CommandLine::Given(date)) {
    options.date = check::ParseDate(date.text);
    if (!options.date) {
      command_line.Refuse("--date takes a date of the calendar as MM-DD or YYYY-MM-DD, not " + cli::Quoted(date.text));
      return mail::kExitWrongUsage;
    }
  }
  options.to = to.values;
  options.from = from.text;
  // Guarded, unlike from, html and into, because this field has a default that an empty text would
  // overwrite.
  if (cli::CommandLine::Given(sendmail)) options.sendmail = sendmail.text;
  options.html = html.text;
  options.into = into.text;
  if (encoding.choice) options.encoding = daydata::EncodingOfChoice(*encoding.choice);
  // --date, --into or --encoding alone only choose what would be delivered, not where to.
  if (options.to.empty() && !options.print && options.html.empty() && !options.notify) {
    command_line.Refuse("nothing to deliver: give --to ADDRESS to mail the bulletin, or --print, --html FILE or --notify");
    return mail::kExitWrongUsage;
  }
  // Only the message names a sender; the page and the notice have no place for one.
  if (cli::CommandLine::Given(from) && options.to.empty() && !options.print) {
    command_line.Refuse("--from is used only with --to or --print");
    return mail::kExitWrongUsage;
  }
  // Deliver would write the page and then the message into one stream. --print with --html
  // page.html is fine.
  if (options.print && options.html == "-") {
    command_line.Refuse("--print and --html - cannot both write to standard output");
    return mail::kExitWrongUsage;
  }
  // One refused address stops the whole run, so the mail never goes to only some of the recipients
  // named.
  for (const std::string& address : options.to) {
    if (const std::optional<std::string> why = mail::WhyRefused(address)) {
      command_line.Refuse("--to " + cli::Quoted(address) + ": " + *why);
      return mail::kExitWrongUsage;
    }
  }
  // Checked only when given: an empty address is refused by WhyRefused, yet here it stands for the
  // default sender.
  if (const std::optional<std::string> why = cli::CommandLine::Given(from) ? mail::WhyRefused(options.from) : std::nullopt) {
    command_line.Refuse("--from " + cli::Quoted(options.from) + ": " + *why);
    return mail::kExitWrongUsage;
  }
  return Deliver(options);
}

}  // namespace

int main(int argc, char** argv) {
  // Comes before anything reads or writes; on failure the program ends with status 1 without
  // trying a message.
  if (!yestral::platform::OpenStandardStreams()) return yestral::mail::kExitFailed;
  // The handler writes a fixed text rather than calling Complain, which builds strings and could
  // throw again when memory has run out.
  try {
    return yestral::cli::StatusAfterReports("yestral-mail", ParseAndRun(argc, argv), yestral::mail::kExitFailed);
  } catch (...) {
    // Running out of memory, or a fault of this program: say so in a word
    // and stop.
    yestral::platform::WriteErrorMessage("yestral-mail: stopped by an internal error (out of memory?)\n");
    return yestral::mail::kExitFailed;
  }
}
