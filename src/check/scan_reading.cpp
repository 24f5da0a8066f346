// The checker's keys, from a file's role.
#include "scan_reading.h"

namespace yestral::check {

KeySet KeysFor(const FileRole& role) {
  return KeySet(role.kind, role.month);
}

}  // namespace yestral::check
