// Throughput of the keyed line scan over in-memory day files, in bytes per
// second: long lines, for a key found on many lines and for one found on
// none, and short lines with CR LF and with LF ends.
#include <benchmark/benchmark.h>

#include <string>

#include "day_file_generator.h"
#include "daydata/daydata.h"

namespace {

constexpr std::size_t kDayFileSize = std::size_t{32} << 20;

const std::string& DayFile() {
  static const std::string file = yestral::bench::MakeDayFile(kDayFileSize, 1);
  return file;
}

const std::string& ShortLineFile(bool dos) {
  static const std::string crlf = yestral::bench::MakeShortDayFile(kDayFileSize, 1, "\r\n");
  static const std::string lf = yestral::bench::MakeShortDayFile(kDayFileSize, 1, "\n");
  return dos ? crlf : lf;
}

void ScanFor(benchmark::State& state, const char* key, const std::string& file = DayFile()) {
  yestral::daydata::DosTextStream input;
  std::string text;
  std::size_t found = 0;
  for (auto _ : state) {
    input.OpenBytes(file);
    yestral::daydata::ScanKeyedLines(input, key, text, [&found](const std::string&) { ++found; });
    input.Close();
  }
  benchmark::DoNotOptimize(found);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(file.size()));
}

void BM_ScanEventKey(benchmark::State& state) { ScanFor(state, "S07"); }
void BM_ScanBirthdayKey(benchmark::State& state) { ScanFor(state, "B07"); }
void BM_ScanKeyOnNoLine(benchmark::State& state) { ScanFor(state, "W0607"); }
void BM_ScanShortCrLfLines(benchmark::State& state) { ScanFor(state, "S07", ShortLineFile(true)); }
void BM_ScanShortLfLines(benchmark::State& state) { ScanFor(state, "S07", ShortLineFile(false)); }

// The record writer on one word of 1 and 4 MiB with nothing to cut it at:
// the time should grow with the length, not its square.
void BM_WriteRecordOfOneLongWord(benchmark::State& state) {
  const std::string word(static_cast<std::size_t>(state.range(0)), 'x');
  for (auto _ : state) benchmark::DoNotOptimize(yestral::daydata::WriteRecord("S07", word));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_ScanEventKey)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanBirthdayKey)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanKeyOnNoLine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanShortCrLfLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanShortLfLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteRecordOfOneLongWord)->Arg(1 << 20)->Arg(4 << 20)->Unit(benchmark::kMillisecond);

}  // namespace
