// Fuzzes the configuration reader: any bytes must give a prefix and a bulletin
// name within their limits and free of CR and LF, the same through a one-byte
// buffer as through the default one.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "config/config.h"

namespace {

yestral::config::Configuration Read(std::string_view bytes, std::size_t capacity) {
  yestral::daydata::DosTextStream input(capacity);
  input.OpenBytes(bytes);
  return yestral::config::ReadConfiguration(input);
}

void Require(bool condition) {
  if (!condition) std::abort();
}

bool FreeOfLineEnds(std::string_view value) { return value.find_first_of("\r\n") == std::string_view::npos; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const yestral::config::Configuration whole = Read(bytes, yestral::daydata::DosTextStream::kDefaultCapacity);
  Require(whole.path.size() <= yestral::config::kPrefixLimit);
  Require(whole.outfile.size() <= yestral::config::kBulletinNameLimit);
  Require(FreeOfLineEnds(whole.path) && FreeOfLineEnds(whole.outfile));
  const yestral::config::Configuration tiny = Read(bytes, 1);
  Require(tiny.path == whole.path && tiny.outfile == whole.outfile);
  return 0;
}
