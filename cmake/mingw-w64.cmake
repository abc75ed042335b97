# What the 32-bit and the 64-bit Windows builds share: the DLL, the terminal
# host and the test suite, cross-built with mingw-w64 and run under wine. The
# triplet's own file sets TALORVEX_MINGW_TRIPLET, CMAKE_SYSTEM_PROCESSOR and
# TALORVEX_WINE_LOADER, then includes this one. The -posix compilers:
# GoogleTest needs std::mutex, which the win32 thread model lacks.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_COMPILER ${TALORVEX_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TALORVEX_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${TALORVEX_MINGW_TRIPLET}-windres)
set(CMAKE_OBJDUMP ${TALORVEX_MINGW_TRIPLET}-objdump)
set(CMAKE_FIND_ROOT_PATH /usr/${TALORVEX_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# Same double arithmetic as every other build (see i686-linux-gnu.cmake),
# and mingw's own printf, which knows the C99 formats (%lld, %zu) that
# msvcrt's does not.
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse -D__USE_MINGW_ANSI_STDIO=1")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse -D__USE_MINGW_ANSI_STDIO=1")
# Every program and test module carries its runtimes, as the DLL does: wine
# then needs no mingw DLLs on its path. No time stamp in the PE header, so
# that two builds of the same sources give the same bytes.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++ -Wl,--no-insert-timestamp")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++ -Wl,--no-insert-timestamp")
# Programs of the build run under wine, in a wine prefix of the build's own.
set(CMAKE_CROSSCOMPILING_EMULATOR
    "${CMAKE_CURRENT_LIST_DIR}/run-in-wine;${TALORVEX_WINE_LOADER};${CMAKE_BINARY_DIR}/wine-prefix")
# Windows programs see the build's files through wine's drive Z:, the root
# of this file system.
set(TALORVEX_TARGET_PATH_PREFIX "Z:")
