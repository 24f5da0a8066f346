// yestral: writes today's bulletin. Arguments are ignored.
#include "platform/platform.h"
#include "run/run.h"

int main() {
  yestral::platform::ClearScreen();
  return yestral::run::RunToday();
}
