# Whether this machine can run the build's Windows programs under wine.
# Sets the variable named by result to the reason why not, or to ""
# when it can. The first run also makes the build's wine prefix.
function(talorvex_check_wine result)
  if(NOT EXISTS "${TALORVEX_WINE_LOADER}")
    set(${result} "wine's loader ${TALORVEX_WINE_LOADER} is not installed (tools/deps.sh installs wine)" PARENT_SCOPE)
    return()
  endif()
  execute_process(
    COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} cmd /c exit 7
    RESULT_VARIABLE status
    OUTPUT_VARIABLE output
    ERROR_VARIABLE output
    TIMEOUT 300)
  if(status EQUAL 7)
    set(${result} "" PARENT_SCOPE)
  else()
    string(STRIP "${output}" output)
    set(${result} "wine could not run a Windows program for ${CMAKE_SYSTEM_PROCESSOR} (exit ${status}): ${output}" PARENT_SCOPE)
  endif()
endfunction()
