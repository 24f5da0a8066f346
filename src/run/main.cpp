// yestral: writes today's bulletin. Arguments are ignored.
#include "platform/platform.h"
#include "run/run.h"

int main() {
  // Nothing can be told when even that fails.
  if (!yestral::platform::OpenStandardStreams()) return yestral::run::kExitFailed;
  yestral::platform::ClearScreen();
  return yestral::run::RunToday();
}
