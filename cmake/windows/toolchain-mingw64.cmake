# Debian 12 host -> 64-bit Windows with MinGW-w64. The posix flavour of the compilers: Qt needs
# std::thread and std::mutex, which the win32 flavour lacks.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(_izpit_mingw x86_64-w64-mingw32)
set(CMAKE_C_COMPILER   ${_izpit_mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_izpit_mingw}-g++-posix)
set(CMAKE_RC_COMPILER  ${_izpit_mingw}-windres)
# Qt's static build hands its users only -Wl,-Bstatic, which still imports libgcc_s_seh-1.dll:
# -static makes one .exe that needs nothing but Windows' own DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
set(CMAKE_FIND_ROOT_PATH /usr/${_izpit_mingw})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# ctest and gtest_discover_tests run the .exe files through Wine (Debian 12's `wine` runs 64-bit
# programs; it has no `wine64` command). A -D on the command line still wins.
if(NOT DEFINED CMAKE_CROSSCOMPILING_EMULATOR)
    set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/wine)
endif()
