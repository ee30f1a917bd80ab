# Cross-building for 64-bit ARM Linux (a Raspberry Pi 3, 4 or 5 running a
# 64-bit system, among others) with Debian's g++-aarch64-linux-gnu:
#   cmake --preset release -B build/aarch64 --toolchain cmake/aarch64-linux-gnu.cmake
# (or the preset `aarch64`). Programs built so run here under qemu-aarch64
# (Debian's qemu-user), which try_run and ctest use as the emulator.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(TAVIK_TARGET_TRIPLET aarch64-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/debian_cross.cmake)
