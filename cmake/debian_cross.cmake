# What a toolchain file for one of Debian's cross compilers shares with the
# others: the file sets CMAKE_SYSTEM_NAME, CMAKE_SYSTEM_PROCESSOR and
# TAVIK_TARGET_TRIPLET (aarch64-linux-gnu say), then includes this one.
# The compilers are TRIPLET-gcc and TRIPLET-g++, the target's libraries and
# headers are under /usr/TRIPLET, and qemu-PROCESSOR runs what they build, told
# to find a dynamic program's loader and libraries there too.
set(CMAKE_C_COMPILER ${TAVIK_TARGET_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${TAVIK_TARGET_TRIPLET}-g++)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-${CMAKE_SYSTEM_PROCESSOR};-L;/usr/${TAVIK_TARGET_TRIPLET})

# Libraries and headers from the target's tree only; programs (the tools that
# run during the build) from this machine's.
set(CMAKE_FIND_ROOT_PATH /usr/${TAVIK_TARGET_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
