// yestral-mail's room: the bulletin's document in UTF-8, the message that
// carries its plain and HTML renderings, and the desktop notice.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bulletin/bulletin.h"
#include "daydata/daydata.h"
#include "platform/delivery.h"

namespace yestral::mail {

inline constexpr int kExitDone = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitWrongUsage = 2;

// Debian Policy's interface to whatever mail transfer agent is installed.
inline constexpr std::string_view kDefaultSendmail = "/usr/sbin/sendmail";
inline constexpr std::string_view kNotifySend = "notify-send";

// --- Text --------------------------------------------------------------------------

// `bytes` of a data file written in `encoding`, as UTF-8: a byte that is no
// character there becomes U+FFFD, so that no text makes the mail invalid.
std::string Utf8Of(std::string_view bytes, daydata::Encoding encoding);
// The document with every text in UTF-8.
bulletin::Document InUtf8(bulletin::Document document, daydata::Encoding encoding);

// "Monday 4 January 2027"; "29 February" for that day of a common year.
std::string DateWords(const platform::LocalDay& day);

// --- Addresses ---------------------------------------------------------------------
//
// An address is taken as the user writes it for a header ("ann@example.org",
// "Ann Example <ann@example.org>", or several, with commas), but it is
// never passed on a command line: the mail program reads it from the header.

// The longest address taken; a header line stays far below 998 bytes.
inline constexpr std::size_t kLongestAddress = 512;

// Why `address` cannot stand in a header: empty, too long, a control byte
// (a line feed would begin a header of its own), or characters other than
// ASCII outside a display name. Nothing when it can.
std::optional<std::string> WhyRefused(std::string_view address);
// The address as a header holds it: a display name with other characters
// than ASCII in RFC 2047 encoded words, the rest as written.
std::string HeaderAddress(std::string_view address);

// --- The message -------------------------------------------------------------------

struct Message {
  std::string from;
  std::vector<std::string> to;  // none: no To header (a message only printed)
  std::string subject;          // ASCII or UTF-8
  platform::LocalTime date;
  std::string message_id;  // "<...@host>"
  std::string boundary;    // of the two parts; never met in quoted-printable text
  std::string plain;       // UTF-8, LF line ends
  std::string html;        // UTF-8
};

// The whole message with LF line ends, as a mail program takes it on
// standard input: the headers, then multipart/alternative with text/plain
// first and text/html second, both UTF-8 in quoted-printable. No line is
// longer than 78 bytes, but an address as the user wrote it.
std::string MessageText(const Message& message);

// RFC 5322's date: "Mon, 04 Jan 2027 06:30:00 +0100".
std::string DateHeader(const platform::LocalTime& time);
// "<20270104063000.1f2e3d4c5b6a7980@host>", and a boundary, from random bits.
std::string NewMessageId(const platform::LocalTime& time, std::string_view host);
std::string NewBoundary();

// Quoted-printable (RFC 2045) of UTF-8 text with LF line ends: lines of at
// most 76 bytes, a character's bytes never split by a soft break, blanks at
// a line's end, "=", "." and "From " at a line's start encoded.
std::string QuotedPrintable(std::string_view text);
// `text` as RFC 2047 encoded words (UTF-8, base64), each at most 75 bytes,
// separated by spaces (where a header folds).
std::string EncodedWords(std::string_view text);

// --- The notice --------------------------------------------------------------------

// notify-send's arguments: the summary (the date) and the body (the day's
// birthdays, one a line), after "--" so that no text is taken for an option.
// The body is escaped as notification servers read markup in it.
std::vector<std::string> NoticeArguments(const bulletin::Document& document, const platform::LocalDay& day);

}  // namespace yestral::mail
