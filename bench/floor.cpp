// The floor of a big run, for the benchmark to measure the run against: the
// least this machine does for it. It reads the day file whole on as many
// threads as the run would use, each with positional reads of 256 KiB
// windows into a buffer of its own, then empties the bulletin at its open
// and writes the bulletin's bytes into it. No byte is looked at.
//   yestral_floor DAY_FILE BULLETIN_BYTES BULLETIN
// BULLETIN_BYTES is a bulletin a run wrote, read before the timing starts
// to matter (it is small beside the day file); BULLETIN is written.
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr std::size_t kWindow = std::size_t{256} * 1024;
constexpr int kMostThreads = 8;  // as the run's windows
constexpr std::size_t kWriteBlock = std::size_t{64} * 1024;

bool ReadWhole(const char* name, std::string& bytes) {
  const int descriptor = ::open(name, O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return false;
  char block[kWriteBlock];
  for (;;) {
    const ssize_t got = ::read(descriptor, block, sizeof block);
    if (got <= 0) {
      ::close(descriptor);
      return got == 0;
    }
    bytes.append(block, static_cast<std::size_t>(got));
  }
}

int Threads() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (::sched_getaffinity(0, sizeof allowed, &allowed) != 0) return 1;
  return std::clamp(CPU_COUNT(&allowed), 1, kMostThreads);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: yestral_floor DAY_FILE BULLETIN_BYTES BULLETIN\n");
    return 2;
  }
  std::string bulletin;
  if (!ReadWhole(argv[2], bulletin)) return 1;
  const int day_file = ::open(argv[1], O_RDONLY | O_CLOEXEC);
  struct stat status {};
  if (day_file < 0 || ::fstat(day_file, &status) != 0) return 1;
  const auto size = static_cast<std::uint64_t>(status.st_size);
  std::atomic<std::uint64_t> next{0};
  std::atomic<bool> failed{false};
  const auto read_windows = [&] {
    const auto buffer = std::make_unique<char[]>(kWindow);
    for (;;) {
      const std::uint64_t offset = next.fetch_add(kWindow);
      if (offset >= size) return;
      if (::pread(day_file, buffer.get(), kWindow, static_cast<off_t>(offset)) < 0) failed = true;
    }
  };
  std::vector<std::thread> threads;
  for (int thread = 1; thread < Threads(); ++thread) threads.emplace_back(read_windows);
  read_windows();
  for (std::thread& thread : threads) thread.join();
  ::close(day_file);
  const int out = ::open(argv[3], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (out < 0) return 1;
  for (std::size_t at = 0; at < bulletin.size(); at += kWriteBlock) {
    const std::size_t count = std::min(kWriteBlock, bulletin.size() - at);
    if (::write(out, bulletin.data() + at, count) != static_cast<ssize_t>(count)) failed = true;
  }
  return ::close(out) != 0 || failed ? 1 : 0;
}
