// Run control: the run state shared by the stages and the stages in their
// fixed order.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "bulletin/bulletin.h"
#include "config/config.h"
#include "daydata/dos_text.h"
#include "platform/platform.h"

namespace yestral::run {

// --- Messages ------------------------------------------------------------------

inline constexpr std::string_view kConfigurationMissing = "\n\n ***** Yestral.cfg Does Not Exist ! **** \n";
inline constexpr std::string_view kDayFileMissing = "\n\n ***** Yest.??? Does Not Exist ! **** \n";
inline constexpr std::string_view kWitticismFileMissing = "\n\n ***** Wit.Wit Not Exist ! **** \n";
inline constexpr std::string_view kBulletinNotWritten = "\n\n ***** Bulletin File Not Written ! **** \n";
// On standard error, when the system cannot tell today's date.
inline constexpr std::string_view kLocalDateUnreadable = "yestral: cannot read the local date\n";

inline constexpr int kExitComplete = 0;
inline constexpr int kExitFailed = 1;

// --- Run state -----------------------------------------------------------------

// Where the bulletin goes: the file named in the configuration, standard
// output (for a preview, which leaves the configured file alone), or a sink
// of the caller's (the preview's run, for another rendering).
enum class BulletinTarget { kConfiguredFile, kStandardOutput, kSink };

// --- Birthdays read ahead ---------------------------------------------------------
//
// The day file is read once for both of its scans: while the events are
// written, the birthdays found are kept as the bulletin's lines, formatted
// once, the first in memory and the rest in a scratch file, so memory stays
// bounded. Births writes them as they are when the file it opens again is
// the same file, unchanged (its stamp alike); otherwise it scans the file as
// it finds it.
class BirthdaysReadAhead {
 public:
  // Lines up to this many bytes in all stay in memory; the rest go to the
  // scratch file in writes of about kSpillBlock bytes.
  static constexpr std::size_t kMemoryBudget = std::size_t{64} * 1024;
  static constexpr std::size_t kSpillBlock = std::size_t{16} * 1024;

  void Clear();
  // Keeps `lines`, whole birthday lines with their line ends, after those
  // kept before.
  void Add(std::string_view lines);
  // Writes the lines kept to `out`, in order; false when the scratch file
  // could not be read back (some lines may have been written).
  bool Replay(platform::OutputStream& out);
  // True once a line could not be kept.
  [[nodiscard]] bool Failed() const { return spilled_.Failed(); }

  std::optional<platform::FileStamp> stamp;  // the day file's, when opened for the events
  bool complete = false;                     // the birthdays' scan ran to its end

 private:
  std::string kept_;      // the first lines, in memory
  std::string to_spill_;  // the next ones, gathered for one write to the scratch file
  platform::ScratchFile spilled_;
};

struct RunState {
  std::optional<std::string> CfgPath;  // where the configuration file was found
  std::string path;                    // data prefix
  std::string path2;                   // copy of path, for the witticism file's name
  std::string filename;                // day file base name, then the data file's full name
  std::string outfile;                 // bulletin file name
  // Key digit characters: day units and tens, month tens and units.
  char e = '0';
  char f = '0';
  char g = '0';
  char h = '0';
  int month = 0;  // 1 to 12; its last digit once the key digits are formed
  std::string text;
  int Day = 0;  // 1 to 31; its last digit once the key digits are formed
  int TDay = 0;
  int RDay = 0;    // the day of the month, kept whole for the reminder
  int RMonth = 0;  // the month, kept whole for the days ahead
  int Tmonth = 0;
  int year = 0;   // the date's year; 0 when not given, for this year
  int ahead = 0;  // days of the "Coming up" section, from the configuration; 0 for none
  daydata::DosTextStream fpin;
  platform::OutputStream fpout;
  // What the stages tell the bulletin's pieces to: fpout's rendering, or the
  // caller's sink.
  std::optional<bulletin::FileRendering> file_rendering;
  bulletin::Sink* pieces = nullptr;
  // The data prefix given in place of a configuration's (a tool's --into).
  std::optional<std::string> given_prefix;

  BirthdaysReadAhead births_ahead;

  BulletinTarget target = BulletinTarget::kConfiguredFile;
  // A preview's configuration, found by its tool already: Path takes it
  // rather than looking again.
  const config::ConfigurationSearch* found = nullptr;
  bool plain = false;              // no colours and LF line ends, for reading in a pipe
  std::optional<int> exit_status;  // set once the run has ended
};

// The one run state of the program.
extern RunState run_state;

// Puts the run state back as at program start, with today's date set.
void ResetRunState(platform::LocalDate date, BulletinTarget target = BulletinTarget::kConfiguredFile,
                   bool plain = false);

// --- Stages, in the order RunBulletin calls them ----------------------------------
//
// Each works on run_state; a stage that meets a failure writes its message and
// sets exit_status, and no later stage runs.

void Path();           // find and read the configuration file
void Monthchoice();    // the month's day file base name
void Diskread();       // open the day file, create the bulletin, events heading
void Specialevents();  // event lines (and the birthdays, read ahead)
void Diskread2();      // open the day file again, birthdays heading
void Births();         // birthday lines
void Diskread3();      // open the witticism file, witticism heading
void Wit();            // witticism lines
void Remember();       // the mortgage reminder
void Comingup();       // with the configuration's look-ahead: the birthdays of the next days

// The program: one run for today, or status 1 with kLocalDateUnreadable when
// the date cannot be read.
int RunToday();

// One whole run for `date`: resets the run state, calls the stages in order,
// closes the bulletin and then the input. Returns the exit status: 0 after a
// complete run, 1 after a failure. A plain bulletin has no colour sequences
// and LF line ends.
int RunBulletin(platform::LocalDate date, BulletinTarget target = BulletinTarget::kConfiguredFile,
                bool plain = false);
// A preview on standard output for the configuration its tool found.
int RunPreview(platform::LocalDate date, const config::ConfigurationSearch& found, bool plain);

// The same run with its pieces told to `sink` instead of written, and its
// messages on standard error.
int RunPreview(platform::LocalDate date, const config::ConfigurationSearch& found, bulletin::Sink& sink);
// The same for the data files under `prefix`, with no configuration: no
// look-ahead, and no bulletin file to ask the rule about.
int RunPreviewOfFiles(platform::LocalDate date, const std::string& prefix, bulletin::Sink& sink);

}  // namespace yestral::run
