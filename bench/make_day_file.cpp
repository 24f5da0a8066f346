// Writes a large test input to standard output, for the benchmark:
//   make_day_file records BYTES SEED   ordinary records, then the end word
//   make_day_file word BYTES           one word of BYTES bytes, "S" then "x"s
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "day_file_generator.h"

namespace {

constexpr std::size_t kChunk = std::size_t{1} << 20;

bool WriteOut(std::string_view bytes) { return std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size(); }

bool WriteRecords(std::size_t size, std::uint64_t seed) {
  yestral::bench::DayRecordGenerator generator(seed);
  std::string chunk;
  chunk.reserve(kChunk + 128);
  for (std::size_t written = 0; written < size;) {
    chunk.clear();
    while (chunk.size() < kChunk && written + chunk.size() < size) generator.AppendRecord(chunk);
    if (!WriteOut(chunk)) return false;
    written += chunk.size();
  }
  return WriteOut("z\n");
}

bool WriteOneWord(std::size_t size) {
  std::string chunk(kChunk, 'x');
  chunk[0] = 'S';
  for (std::size_t left = size; left > 0;) {
    const std::size_t take = left < chunk.size() ? left : chunk.size();
    if (!WriteOut(std::string_view(chunk).substr(0, take))) return false;
    chunk[0] = 'x';
    left -= take;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view kind = argc > 1 ? argv[1] : "";
  const std::size_t size = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 0;
  const std::uint64_t seed = argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 1;
  bool ok = false;
  if (kind == "records" && argc == 4) {
    ok = WriteRecords(size, seed);
  } else if (kind == "word" && argc == 3) {
    ok = WriteOneWord(size);
  } else {
    std::fputs("usage: make_day_file records BYTES SEED | word BYTES\n", stderr);
    return 2;
  }
  if (!ok || std::fflush(stdout) != 0) {
    std::fputs("make_day_file: the output could not be written\n", stderr);
    return 1;
  }
  return 0;
}
