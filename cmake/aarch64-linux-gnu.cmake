# Cross-building for 64-bit ARM Linux (a Raspberry Pi 3, 4 or 5 running a
# 64-bit system, among others) with Debian's g++-aarch64-linux-gnu:
#   cmake --workflow --preset aarch64
# builds the release programs and their Debian package in build/aarch64; the
# file serves any other configuration as well:
#   cmake -S . -B build/mine -DCMAKE_BUILD_TYPE=Release -DTAVIK_TESTS=OFF \
#     --toolchain cmake/aarch64-linux-gnu.cmake
# Programs built so run here under qemu-aarch64 (Debian's qemu-user), which
# try_run and ctest use as the emulator.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(TAVIK_TARGET_TRIPLET aarch64-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/debian_cross.cmake)
