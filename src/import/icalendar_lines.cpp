// The content lines of an iCalendar text and the components they open and
// close, as libical reads them.
#include "icalendar_lines.h"

#include <algorithm>
#include <cstring>

#include "platform/platform.h"

namespace yestral::import::icalendar {
namespace {

// Hands the parser the text a piece at a time, as fgets would: up to and
// including the next line feed, and never more than fits in `out`. Only the
// bytes that fit are searched, so a very long line costs no more than its
// length (the library's own string reader searches the whole rest of the
// line for every piece of it).
char* NextPiece(char* out, std::size_t size, void* data) {
  auto& source = *static_cast<Source*>(data);
  source.piece_line = source.line_feeds + 1;
  std::string_view& rest = source.rest;
  if (rest.empty() || size < 2) return nullptr;
  std::size_t take = std::min(rest.size(), size - 1);
  if (const void* line_feed = std::memchr(rest.data(), '\n', take)) {
    take = static_cast<std::size_t>(static_cast<const char*>(line_feed) - rest.data()) + 1;
    ++source.line_feeds;
  }
  std::memcpy(out, rest.data(), take);
  out[take] = '\0';
  rest.remove_prefix(take);
  return out;
}

// What follows the name of `line` when that name is `name` in any letter
// case, as libical reads a name: up to the first ':' or ';', without the
// blanks before it. Nothing for a line of another name.
const char* AfterName(const char* line, std::string_view name) {
  const std::size_t length = ::strnlen(line, name.size());
  if (length < name.size() || !platform::EqualIgnoringAsciiCase({line, length}, name)) return nullptr;
  const char* rest = line + length;
  while (*rest == ' ' || (*rest >= '\t' && *rest <= '\r')) ++rest;
  return *rest == ':' || *rest == ';' ? rest + 1 : nullptr;
}

}  // namespace

bool ContentLines::Next() {
  if (!parser_) return false;
  number_ = next_number_;
  line_.reset(icalparser_get_line(parser_.get(), NextPiece));
  // The parser has read the first piece of the next line already, to see
  // whether it continues this one.
  next_number_ = source_.piece_line;
  return line_ != nullptr;
}

bool Outline::Next() {
  if (step_ == Step::kEnd) Close();
  if (!lines_.Next()) return false;
  step_ = Step::kContent;
  if (const char* named = AfterName(lines_.line(), "BEGIN")) {
    if (open_.size() >= kDepthLimit) {
      too_deep_ = lines_.number();
      return false;
    }
    Open(icalcomponent_string_to_kind(named));
  } else if (AfterName(lines_.line(), "END") != nullptr && !open_.empty()) {
    step_ = Step::kEnd;  // closed at the next line, so that its own line still counts it
  }
  return true;
}

void Outline::Open(icalcomponent_kind kind) {
  step_ = Step::kBegin;
  if (open_.empty()) ++tops_;
  open_.push_back(kind);
  if (kind == ICAL_VEVENT_COMPONENT && event_depth_ == 0) {
    event_depth_ = open_.size();
    ++events_;
  }
  if (kind == ICAL_VCALENDAR_COMPONENT) calendars_.push_back(calendars_begun_++);
}

void Outline::Close() {
  if (open_.size() == event_depth_) event_depth_ = 0;
  if (open_.back() == ICAL_VCALENDAR_COMPONENT) calendars_.pop_back();
  open_.pop_back();
  if (open_.empty()) ++ended_tops_;
}

}  // namespace yestral::import::icalendar
