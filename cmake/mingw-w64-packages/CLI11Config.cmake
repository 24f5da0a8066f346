# CLI11 for the Windows cross build. It is headers only, and Debian packages
# it for the host alone: its headers serve as they are, searched after those
# of MinGW-w64, so that no host C library header takes the place of a
# Windows one.
find_path(YESTRAL_CLI11_INCLUDE_DIR CLI/CLI.hpp NO_CMAKE_FIND_ROOT_PATH)
if(NOT YESTRAL_CLI11_INCLUDE_DIR)
  set(CLI11_FOUND FALSE)
  set(CLI11_NOT_FOUND_MESSAGE "CLI/CLI.hpp not found: install libcli11-dev")
  return()
endif()
if(NOT TARGET CLI11::CLI11)
  add_library(CLI11::CLI11 INTERFACE IMPORTED)
  target_compile_options(CLI11::CLI11 INTERFACE "SHELL:-idirafter ${YESTRAL_CLI11_INCLUDE_DIR}")
endif()
