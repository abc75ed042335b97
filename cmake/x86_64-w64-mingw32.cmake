# 64-bit Windows, for 64-bit installations of the client, which load only
# 64-bit DLLs. Wine's 64-bit loader runs on every machine of this kind.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(TALORVEX_MINGW_TRIPLET x86_64-w64-mingw32)
set(TALORVEX_WINE_LOADER /usr/lib/wine/wine64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
