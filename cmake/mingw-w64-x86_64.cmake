# Cross build for 64-bit Windows with Debian's MinGW-w64 (the posix thread
# model: g++-mingw-w64-x86-64-posix). Used by the "windows" preset.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(YESTRAL_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${YESTRAL_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${YESTRAL_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${YESTRAL_MINGW_TRIPLET}-windres)

# Libraries and headers come from the MinGW tree only, never from the host;
# programs (code generators) from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${YESTRAL_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Header-only libraries that Debian packages for the host alone.
set(CLI11_DIR ${CMAKE_CURRENT_LIST_DIR}/mingw-w64-packages CACHE PATH "CLI11 for the cross build")
set(fmt_DIR ${CMAKE_CURRENT_LIST_DIR}/mingw-w64-packages CACHE PATH "fmt for the cross build")
