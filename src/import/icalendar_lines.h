// The content lines of an iCalendar text and the components they open and
// close, followed as libical reads them, so that a reader can build one
// component at a time.
#pragma once

#include <libical/ical.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace yestral::import::icalendar {

struct ComponentFree {
  void operator()(icalcomponent* component) const { icalcomponent_free(component); }
};
using ComponentPtr = std::unique_ptr<icalcomponent, ComponentFree>;

struct ParserFree {
  void operator()(icalparser* parser) const { icalparser_free(parser); }
};
using ParserPtr = std::unique_ptr<icalparser, ParserFree>;

struct BufferFree {
  void operator()(char* buffer) const { icalmemory_free_buffer(buffer); }
};

// The text still to hand to the parser, and which line of it the parser has
// reached.
struct Source {
  std::string_view rest;
  int line_feeds = 0;  // handed over so far
  int piece_line = 1;  // the line on which the last piece handed over begins
};

// The content lines of a text, one at a time, as libical reads them: a line
// folded over several is one, without its line ends. The text ends at its
// first NUL: libical reads C strings.
class ContentLines {
 public:
  explicit ContentLines(std::string_view text) : source_{.rest = text.substr(0, text.find('\0'))} {
    if (parser_) icalparser_set_gen_data(parser_.get(), &source_);
  }

  // False at the end of the text.
  bool Next();
  [[nodiscard]] char* line() const { return line_.get(); }
  // The line of the text on which it begins, from 1.
  [[nodiscard]] int number() const { return number_; }

 private:
  ParserPtr parser_{icalparser_new()};
  Source source_;
  std::unique_ptr<char, BufferFree> line_;
  int number_ = 0;
  int next_number_ = 1;
};

// Components nested deeper than this are not read: libical's own walks
// over them recurse once a level.
constexpr std::size_t kDepthLimit = 64;

// The components that a file's content lines open and close, followed line
// by line as libical builds them: a BEGIN line opens one of the kind it
// names, an END line closes the innermost one open, whatever it names.
class Outline {
 public:
  explicit Outline(std::string_view text) : lines_(text) {}

  enum class Step { kContent, kBegin, kEnd };

  // Reads the next line; false at the end of the text, or at a BEGIN that
  // would open a component more than kDepthLimit deep (TooDeep()).
  bool Next();

  [[nodiscard]] Step step() const { return step_; }
  [[nodiscard]] char* line() const { return lines_.line(); }
  [[nodiscard]] int number() const { return lines_.number(); }
  [[nodiscard]] int TooDeep() const { return too_deep_; }
  // The component this line opens or closes, or else the one it is in.
  [[nodiscard]] icalcomponent_kind kind() const { return open_.empty() ? ICAL_NO_COMPONENT : open_.back(); }
  // The components open around this line, counting one that it opens or closes.
  [[nodiscard]] std::size_t depth() const { return open_.size(); }
  [[nodiscard]] icalcomponent_kind parent_kind() const {
    return open_.size() < 2 ? ICAL_NO_COMPONENT : open_[open_.size() - 2];
  }
  // Whether this line opens or closes a VEVENT that is in no other, or is in one.
  [[nodiscard]] bool AtEvent() const { return event_depth_ != 0 && event_depth_ == open_.size(); }
  [[nodiscard]] bool InEvent() const { return event_depth_ != 0; }
  // The VEVENTs in no other VEVENT begun so far, counting this line's.
  [[nodiscard]] std::size_t events() const { return events_; }
  // The VCALENDAR nearest around this line, by the count of those begun
  // before it; nothing outside every VCALENDAR.
  [[nodiscard]] std::optional<std::size_t> calendar() const {
    return calendars_.empty() ? std::nullopt : std::optional(calendars_.back());
  }
  // The components in no other begun so far (this line's among them), and ended.
  [[nodiscard]] std::size_t tops() const { return tops_; }
  [[nodiscard]] std::size_t ended_tops() const { return ended_tops_; }

 private:
  void Open(icalcomponent_kind kind);
  void Close();

  ContentLines lines_;
  Step step_ = Step::kContent;
  std::vector<icalcomponent_kind> open_;
  std::size_t event_depth_ = 0;  // of the open VEVENT that is in no other; 0: none
  std::size_t events_ = 0;
  std::vector<std::size_t> calendars_;
  std::size_t calendars_begun_ = 0;
  std::size_t tops_ = 0;
  std::size_t ended_tops_ = 0;
  int too_deep_ = 0;
};

// Builds one component from its lines, BEGIN to END.
class ComponentBuilder {
 public:
  // The component, once its END line is added.
  ComponentPtr Add(char* line) {
    if (!parser_) return nullptr;
    return ComponentPtr(icalparser_add_line(parser_.get(), line));
  }

 private:
  ParserPtr parser_{icalparser_new()};
};

}  // namespace yestral::import::icalendar
