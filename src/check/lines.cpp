// Lines and shapes: small helpers over the words of a text.
#include "lines.h"

namespace yestral::check {

std::string_view UpToNul(std::string_view bytes) { return bytes.substr(0, bytes.find('\0')); }

std::size_t WordEnd(std::string_view bytes, std::size_t at) {
  while (at < bytes.size() && !daydata::IsWordSpace(bytes[at])) ++at;
  return at;
}

}  // namespace yestral::check
