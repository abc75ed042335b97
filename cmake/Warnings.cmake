# Warnings for all of the project's own code; TALORVEX_WERROR makes them
# errors (the CI presets turn it on).
function(talorvex_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
    -Wnon-virtual-dtor -Wformat=2 -Wcast-qual)
  if(TALORVEX_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
