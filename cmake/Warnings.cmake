# Warnings for all of the project's own code, the tests' modules included.
# The presets make them errors with CMake's own CMAKE_COMPILE_WARNING_AS_ERROR
# (cmake --compile-no-warning-as-error turns that off for one build).
function(talorvex_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
    -Wnon-virtual-dtor -Wformat=2 -Wcast-qual
    -Wold-style-cast -Wmissing-declarations -Wundef
    # GCC's own; clang builds the fuzz targets.
    $<$<CXX_COMPILER_ID:GNU>:-Wlogical-op -Wduplicated-cond>)
endfunction()
