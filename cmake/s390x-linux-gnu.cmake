# Cross-building for IBM Z Linux, a big-endian machine, with Debian's
# g++-s390x-linux-gnu:
#   cmake --preset release -B build/s390x --toolchain cmake/s390x-linux-gnu.cmake
# (or the preset `s390x`). Programs built so run here under qemu-s390x
# (Debian's qemu-user), which try_run and ctest use as the emulator.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(TAVIK_TARGET_TRIPLET s390x-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/debian_cross.cmake)
