# Windows x86-64 with MinGW-w64 (Debian: g++-mingw-w64-x86-64-posix); the
# programs and tests run under wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)

set(BREVIMO_CROSS_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${BREVIMO_CROSS_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${BREVIMO_CROSS_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${BREVIMO_CROSS_TRIPLE}-windres)

# Static runtime: the programs need no MinGW DLLs beside them under wine.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run)

include(${CMAKE_CURRENT_LIST_DIR}/cross-common.cmake)
