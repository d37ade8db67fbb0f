# Linux aarch64 (Debian: g++-aarch64-linux-gnu); the programs and tests run
# under qemu user mode (Debian: qemu-user) on a CPU with every optional
# feature, the ARMv8 SHA-2 instructions among them.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(BREVIMO_CROSS_TRIPLE aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${BREVIMO_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${BREVIMO_CROSS_TRIPLE}-g++)

# The programs name the target's loader and libraries where the cross
# packages keep them, so qemu runs them without -L: that option makes every
# absolute name the emulated program opens look first inside the target's
# root, "/" among them, and a walk of a path from "/" would then start in
# the wrong folder. The emulated programs see the machine's own file system,
# as they would on an aarch64 machine.
set(brevimo_cross_lib /usr/${BREVIMO_CROSS_TRIPLE}/lib)
set(CMAKE_EXE_LINKER_FLAGS_INIT
    "-Wl,--dynamic-linker=${brevimo_cross_lib}/ld-linux-aarch64.so.1")
set(CMAKE_CROSSCOMPILING_EMULATOR
    qemu-aarch64;-cpu;max;-E;LD_LIBRARY_PATH=${brevimo_cross_lib})

include(${CMAKE_CURRENT_LIST_DIR}/cross-common.cmake)
