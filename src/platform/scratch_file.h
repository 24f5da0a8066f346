// A file of the program's own, for bytes that do not fit in memory.
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string_view>

namespace yestral::platform {

// A temporary file that no name reaches and that is gone once closed. It is
// created at the first write; any failure (no room, no place to create it)
// is remembered, so a caller checks Failed once and does without it.
class ScratchFile {
 public:
  // Appends `bytes` to what was written.
  void Write(std::string_view bytes);
  // Goes back to the start, for reading what was written.
  void Rewind();
  // Reads up to `size` bytes into `out`: how many; 0 at the end and after a
  // failure.
  std::size_t Read(char* out, std::size_t size);
  [[nodiscard]] bool Failed() const { return failed_; }
  [[nodiscard]] bool Empty() const { return !file_; }
  // Closes and removes it; the next write makes a new one.
  void Clear();

 private:
  struct Closer {
    void operator()(std::FILE* file) const noexcept;
  };
  std::unique_ptr<std::FILE, Closer> file_;
  bool failed_ = false;
};

}  // namespace yestral::platform
