// The checker's keys, from a file's role.
#include "scan_reading.h"

namespace yestral::check {

KeySet KeysFor(const FileRole& role) {
  return KeySet(role.kind == FileKind::kDay ? daydata::DataFileKind::kDay : daydata::DataFileKind::kWitticism,
                role.month);
}

}  // namespace yestral::check
