// Reading the configuration file's two values.
#include "run.h"

namespace yestral::run {

Configuration ReadConfiguration(platform::InputStream& input) {
  Configuration configuration;
  input.ReadBoundedLine(configuration.path, kPrefixLimit);
  input.ReadBoundedLine(configuration.outfile, kBulletinNameLimit);
  return configuration;
}

}  // namespace yestral::run
