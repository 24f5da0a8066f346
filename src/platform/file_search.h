// Looking for a file in the current directory and along PATH.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace yestral::platform {

struct SearchResult {
  std::optional<std::string> place;  // the full name of the first place holding the name
  // On POSIX, an entry in the current directory that was passed over because
  // it belongs neither to the user running the program nor to root (anyone
  // who can write to a shared directory could have put it there): its name
  // and its owner's user id.
  std::optional<std::string> passed_over;
  unsigned long passed_over_owner = 0;
};

// Looks for `name` in the current directory, then in each directory of PATH,
// in order. The first place holding an entry of that name (of any kind) wins,
// except an entry passed over in the current directory, which is not taken
// through PATH either (an empty or "." entry reaches it again).
SearchResult FindOnSearchPath(std::string_view name);

// The entries of PATH in order, as the search splits them.
std::vector<std::string> SearchPathEntries();

}  // namespace yestral::platform
