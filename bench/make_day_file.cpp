// Writes a large test input to standard output, for the benchmark:
//   make_day_file records BYTES SEED   ordinary records, then the end word
//   make_day_file short BYTES SEED lf|crlf
//                                      short records of about 40 bytes with
//                                      LF or CR LF ends, then the end word
//   make_day_file traps BYTES SEED lf|crlf
//                                      the same, each line one the checker
//                                      reports
//   make_day_file word BYTES           one word of BYTES bytes, "S" then "x"s
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "day_file_generator.h"

namespace {

constexpr std::size_t kChunk = std::size_t{1} << 20;

bool WriteOut(std::string_view bytes) { return std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size(); }

// Records from `append` up to `size` bytes, then the end word.
template <typename AppendRecord>
bool WriteRecords(std::size_t size, std::string_view line_end, AppendRecord append) {
  std::string chunk;
  chunk.reserve(kChunk + 128);
  for (std::size_t written = 0; written < size;) {
    chunk.clear();
    while (chunk.size() < kChunk && written + chunk.size() < size) append(chunk);
    if (!WriteOut(chunk)) return false;
    written += chunk.size();
  }
  return WriteOut("z") && WriteOut(line_end);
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
  const std::string_view ends = argc > 4 ? argv[4] : "";
  yestral::bench::DayRecordGenerator generator(seed);
  if (kind == "records" && argc == 4) {
    ok = WriteRecords(size, "\n", [&generator](std::string& out) { generator.AppendRecord(out); });
  } else if (kind == "short" && argc == 5 && (ends == "lf" || ends == "crlf")) {
    const std::string_view line_end = ends == "lf" ? "\n" : "\r\n";
    ok = WriteRecords(size, line_end,
                      [&generator, line_end](std::string& out) { generator.AppendShortRecord(out, line_end); });
  } else if (kind == "traps" && argc == 5 && (ends == "lf" || ends == "crlf")) {
    const std::string_view line_end = ends == "lf" ? "\n" : "\r\n";
    ok = WriteRecords(size, line_end,
                      [&generator, line_end](std::string& out) { generator.AppendTrapRecord(out, line_end); });
  } else if (kind == "word" && argc == 3) {
    ok = WriteOneWord(size);
  } else {
    std::fputs("usage: make_day_file records BYTES SEED | short BYTES SEED lf|crlf | traps BYTES SEED lf|crlf | word BYTES\n", stderr);
    return 2;
  }
  if (!ok || std::fflush(stdout) != 0) {
    std::fputs("make_day_file: the output could not be written\n", stderr);
    return 1;
  }
  return 0;
}
