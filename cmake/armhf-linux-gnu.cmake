# A reader for 32-bit ARM with hardware floating point (Debian's armhf, the
# 32-bit Raspberry Pi OS on a Raspberry Pi 2 or later), with Debian's cross
# compiler (g++-arm-linux-gnueabihf) and the terminfo library of the armhf
# packages, installed through multiarch (dpkg --add-architecture armhf;
# libncurses-dev:armhf):
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/armhf-linux-gnu.cmake ...
set(CMAKE_SYSTEM_NAME Linux)
# What uname -m says on such a machine; the build calls it armhf.
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(CMAKE_C_COMPILER arm-linux-gnueabihf-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabihf-g++)
set(CMAKE_LIBRARY_ARCHITECTURE arm-linux-gnueabihf)

# The cross compiler's own C library first; then / for the multiarch
# libraries in /usr/lib/arm-linux-gnueabihf and the headers, which are the
# same for every processor, in /usr/include.
set(CMAKE_FIND_ROOT_PATH /usr/arm-linux-gnueabihf /)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# /usr/include is searched after the cross compiler's own headers, so that
# only what they lack (terminfo's) comes from there, never the host's C
# library.
set(CMAKE_C_FLAGS_INIT "-idirafter /usr/include")
set(CMAKE_CXX_FLAGS_INIT "-idirafter /usr/include")
