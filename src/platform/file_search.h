// Looking for a file in the current directory and along PATH, and at last in
// the home directory, and opening what was found in the same step.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "raw_file.h"

namespace yestral::platform {

// A place that held the name but was not taken: anyone who may write to the
// directory could have put the entry there.
struct PassedOver {
  enum class Why {
    kOwner,        // the entry belongs neither to the user nor to root
    kLinkOwner,    // it is a symbolic link that belongs neither to the user nor to root
    kTargetOwner,  // it is the user's link, to a file of someone else's
    kDirectoryOwner,     // it is in a home directory that belongs neither to the user nor to root
    kDirectoryWritable,  // it is in a home directory that others can write to
  };
  std::string place;  // as found: "yestral.cfg", "etc/YESTRAL.CFG"
  bool in_current_directory = false;
  Why why = Why::kOwner;
  unsigned long owner = 0;  // the user id of the entry, the link, its target or the directory
};

struct SearchResult {
  std::optional<std::string> place;  // the full name of the first place holding the name
  // That place opened for reading, when it is a regular file that could be
  // opened; its checks were made on this open file, not on the name.
  RawFilePtr file;
  // Why the place found could not be opened for reading, in the system's
  // words where it gave them ("Permission denied"); empty when it was.
  std::string failure;
  std::vector<PassedOver> passed_over;  // in the order met, each entry once
  bool at_home = false;                 // the place is in the home directory given to the search
};

// Looks for `name` in the current directory, then in each directory of PATH,
// in order, and opens it without waiting (a FIFO cannot hold the search up).
// The first place holding an entry of that name (of any kind, in any letter
// case when there is no exact one) wins. On POSIX, where the directory is the
// current one or is reached through a relative PATH entry ("", ".", "etc"),
// an entry counts only when it belongs to the user or to root, and a link
// only when the link and the file it leads to do; an entry passed over is not
// taken through any later entry either.
// When none of those holds the name and `home` is given (an absolute name),
// the home directory is looked in last, under the same owner rule, and only
// when the directory itself belongs to the user or root and no one else may
// write to it.
SearchResult OpenOnSearchPath(std::string_view name, const std::optional<std::string>& home = std::nullopt);

// The objection the search's owner rule makes to the entry `name` (in any
// letter case where there is no exact one): that it, its symbolic link or
// the link's target belongs neither to the user nor to root. Nothing where
// the rule takes it, where there is no such entry, and on systems without
// the rule.
std::optional<PassedOver> OwnerObjection(const std::string& name);

// The entries of PATH in order, as the search splits them.
std::vector<std::string> SearchPathEntries();

}  // namespace yestral::platform
