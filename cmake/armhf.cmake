# Cross-builds for 32-bit ARM with Debian's toolchain and its armhf libraries. Tests run under qemu-user.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_CXX_COMPILER arm-linux-gnueabihf-g++)
set(CMAKE_LIBRARY_ARCHITECTURE arm-linux-gnueabihf)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm)

# Notes on how GCC 6 passed arguments; nothing here links against code that old.
set(CMAKE_CXX_FLAGS_INIT -Wno-psabi)
