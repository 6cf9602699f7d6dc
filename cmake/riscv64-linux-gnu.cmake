# A reader for 64-bit RISC-V, with Debian's cross compiler
# (g++-riscv64-linux-gnu):
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/riscv64-linux-gnu.cmake ...
# Debian 12 has no riscv64 packages, so no terminfo library for it: this
# reader reads terminfo's files with code of its own (QUIRE_OWN_TERMINFO).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR riscv64)
set(CMAKE_C_COMPILER riscv64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER riscv64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE riscv64-linux-gnu)
set(QUIRE_OWN_TERMINFO ON CACHE BOOL "No terminfo library for riscv64")

# Only the cross compiler's own C library; no header of the host's.
set(CMAKE_FIND_ROOT_PATH /usr/riscv64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
