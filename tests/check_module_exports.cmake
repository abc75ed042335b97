# Lists the dynamic symbols the shared module defines and checks that they
# are exactly the 13 plug-in functions.
#   cmake -DMODULE=talorvex.so -DNM=nm -P check_module_exports.cmake
include(${CMAKE_CURRENT_LIST_DIR}/plugin_exports.cmake)

execute_process(COMMAND ${NM} -D --defined-only ${MODULE} OUTPUT_VARIABLE symbols RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "nm could not read ${MODULE}")
endif()
string(REGEX MATCHALL "[^\n]+" rows "${symbols}")
set(names "")
foreach(row IN LISTS rows)
  string(REGEX REPLACE "^[0-9a-fA-F]* *[A-Za-z] " "" name "${row}")
  list(APPEND names "${name}")
endforeach()
list(SORT names)
if(NOT names STREQUAL TALORVEX_PLUGIN_EXPORTS)
  message(FATAL_ERROR "${MODULE} defines the dynamic symbols\n  [${names}]\nbut should define exactly\n  [${TALORVEX_PLUGIN_EXPORTS}]")
endif()
message(STATUS "${MODULE} exports exactly the 13 plug-in functions")
