# 32-bit Windows, the client's own platform: wine's 32-bit loader runs the
# build's programs (only where the kernel runs 32-bit x86 code).
set(CMAKE_SYSTEM_PROCESSOR i686)
set(TALORVEX_MINGW_TRIPLET i686-w64-mingw32)
set(TALORVEX_WINE_LOADER /usr/lib/wine/wine)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
