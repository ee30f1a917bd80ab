# Cross-building for IBM Z Linux, a big-endian machine, with Debian's
# g++-s390x-linux-gnu:
#   cmake --workflow --preset s390x
# builds the release programs and their Debian package in build/s390x; the
# file serves any other configuration as well:
#   cmake -S . -B build/mine -DCMAKE_BUILD_TYPE=Release -DTAVIK_TESTS=OFF \
#     --toolchain cmake/s390x-linux-gnu.cmake
# Programs built so run here under qemu-s390x (Debian's qemu-user), which
# try_run and ctest use as the emulator.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(TAVIK_TARGET_TRIPLET s390x-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/debian_cross.cmake)
