# Cross build for 64-bit Windows with Debian's MinGW-w64 compiler
# (g++-mingw-w64-x86-64-posix):
#   cmake --preset windows && cmake --build --preset windows
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VTRAIL_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VTRAIL_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VTRAIL_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${VTRAIL_MINGW_TRIPLE}-windres)

# Headers and libraries come from the MinGW tree only; programs from the
# build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${VTRAIL_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
