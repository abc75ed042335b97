# Whether this machine can run the build's 32-bit Windows programs under
# wine. Sets the variable named by result to the reason why not, or to ""
# when it can. The first run also makes the build's wine prefix.
function(talorvex_check_wine result)
  find_program(TALORVEX_WINE wine)
  if(NOT TALORVEX_WINE)
    set(${result} "wine is not installed (tools/deps.sh installs wine and wine32:i386)" PARENT_SCOPE)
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
    set(${result} "wine could not run a 32-bit Windows program (exit ${status}): ${output}" PARENT_SCOPE)
  endif()
endfunction()
