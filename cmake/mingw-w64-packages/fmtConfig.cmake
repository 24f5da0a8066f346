# fmt for the Windows cross build, headers only (FMT_HEADER_ONLY): Debian
# packages its library for the host alone. Its headers are searched after
# those of MinGW-w64, so that no host C library header takes the place of a
# Windows one.
find_path(YESTRAL_FMT_INCLUDE_DIR fmt/format.h NO_CMAKE_FIND_ROOT_PATH)
if(NOT YESTRAL_FMT_INCLUDE_DIR)
  set(fmt_FOUND FALSE)
  set(fmt_NOT_FOUND_MESSAGE "fmt/format.h not found: install libfmt-dev")
  return()
endif()
if(NOT TARGET fmt::fmt-header-only)
  add_library(fmt::fmt-header-only INTERFACE IMPORTED)
  target_compile_definitions(fmt::fmt-header-only INTERFACE FMT_HEADER_ONLY=1)
  target_compile_options(fmt::fmt-header-only INTERFACE "SHELL:-idirafter ${YESTRAL_FMT_INCLUDE_DIR}")
endif()
