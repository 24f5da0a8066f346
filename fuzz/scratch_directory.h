// A directory of the fuzzer's own in the temporary directory, for readers
// that take files by name: made by mkdtemp (a fixed name could have been
// made first, by another user), and removed with all it holds when the
// fuzzer exits.
#pragma once

#include <stdlib.h>  // mkdtemp

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace yestral::fuzzing {

inline std::filesystem::path& ScratchPath() {
  static std::filesystem::path path;
  return path;
}

// The directory, made at the first call (`name` begins its name).
inline const std::filesystem::path& ScratchDirectory(std::string_view name) {
  std::filesystem::path& path = ScratchPath();
  if (path.empty()) {
    std::string pattern = (std::filesystem::temp_directory_path() / (std::string(name) + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    path = pattern;
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(ScratchPath(), ignored);
    });
  }
  return path;
}

}  // namespace yestral::fuzzing
