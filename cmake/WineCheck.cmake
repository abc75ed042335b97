# Whether this machine can run the build's Windows programs under wine.

# Sets the variable named by result to TRUE when 32-bit x86 programs, and so
# 32-bit wine, run emulated: the kernel hands them to qemu-i386 through
# binfmt_misc (tools/deps.sh sets that up where the kernel refuses them).
# Every start of wine then costs most of a minute of emulated work.
function(talorvex_x86_32_emulated result)
  set(emulated FALSE)
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "^i.86$")
    file(GLOB entries /proc/sys/fs/binfmt_misc/*)
    foreach(entry IN LISTS entries)
      execute_process(COMMAND cat ${entry} OUTPUT_VARIABLE description ERROR_QUIET)
      if(description MATCHES "^enabled\n" AND description MATCHES "\ninterpreter [^\n]*qemu-i386"
         AND description MATCHES "\nmagic 7f454c4601010100000000000000000002000300")
        set(emulated TRUE)
      endif()
    endforeach()
  endif()
  set(${result} ${emulated} PARENT_SCOPE)
endfunction()

# Sets the variable named by result to the reason why not, or to "" when it
# can; emulated is what talorvex_x86_32_emulated found. The first run also
# makes the build's wine prefix, which under emulation takes minutes.
function(talorvex_check_wine result emulated)
  if(NOT EXISTS "${TALORVEX_WINE_LOADER}")
    set(${result} "wine's loader ${TALORVEX_WINE_LOADER} is not installed (tools/deps.sh installs wine)" PARENT_SCOPE)
    return()
  endif()
  if(emulated)
    set(limit 1200)
  else()
    set(limit 300)
  endif()
  execute_process(
    COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} cmd /c exit 7
    RESULT_VARIABLE status
    OUTPUT_VARIABLE output
    ERROR_VARIABLE output
    TIMEOUT ${limit})
  if(status EQUAL 7)
    set(${result} "" PARENT_SCOPE)
  else()
    string(STRIP "${output}" output)
    if(CMAKE_SYSTEM_PROCESSOR MATCHES "^i.86$" AND NOT emulated)
      string(APPEND output " (where the kernel refuses 32-bit x86 programs, tools/deps.sh hands them to qemu-i386 when run as root)")
    endif()
    set(${result} "wine could not run a Windows program for ${CMAKE_SYSTEM_PROCESSOR} (exit ${status}): ${output}" PARENT_SCOPE)
  endif()
endfunction()
