# Linux aarch64 (Debian: g++-aarch64-linux-gnu); the programs and tests run
# under qemu user mode (Debian: qemu-user) on a CPU with every optional
# feature, the ARMv8 SHA-2 instructions among them.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(BREVIMO_CROSS_TRIPLE aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${BREVIMO_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${BREVIMO_CROSS_TRIPLE}-g++)

set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64;-cpu;max;-L;/usr/${BREVIMO_CROSS_TRIPLE})

include(${CMAKE_CURRENT_LIST_DIR}/cross-common.cmake)
