# Reading what the binary tools list (readelf, nm, objdump) and the list of
# entry points: every check takes its names from a listing this way.
#   talorvex_run_tool(OUTPUT COMMAND...)
# The command's standard output; a failure stops the check with its errors.
#   talorvex_listing_column(OUTPUT TEXT PATTERN)
# The first group of each match of PATTERN in TEXT, stripped, as a list.
function(talorvex_run_tool output)
  execute_process(COMMAND ${ARGN} OUTPUT_VARIABLE text ERROR_VARIABLE errors RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${ARGN} failed: ${errors}")
  endif()
  set(${output} "${text}" PARENT_SCOPE)
endfunction()

function(talorvex_listing_column output text pattern)
  string(REGEX MATCHALL "${pattern}" rows "${text}")
  set(column "")
  foreach(row IN LISTS rows)
    string(REGEX REPLACE "${pattern}" "\\1" value "${row}")
    string(STRIP "${value}" value)
    list(APPEND column "${value}")
  endforeach()
  set(${output} "${column}" PARENT_SCOPE)
endfunction()
