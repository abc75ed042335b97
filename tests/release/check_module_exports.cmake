# Lists the dynamic symbols the shared module defines and checks that they
# are exactly the 13 plug-in functions.
#   cmake -DMODULE=talorvex.so -DNM=nm -P check_module_exports.cmake
include(${CMAKE_CURRENT_LIST_DIR}/plugin_exports.cmake)

talorvex_run_tool(symbols ${NM} -D --defined-only ${MODULE})
talorvex_listing_column(names "${symbols}" "[0-9a-fA-F]* +[A-Za-z] ([^\n]+)")
list(SORT names)
if(NOT names STREQUAL TALORVEX_PLUGIN_EXPORTS)
  message(FATAL_ERROR "${MODULE} defines the dynamic symbols\n  [${names}]\nbut should define exactly\n  [${TALORVEX_PLUGIN_EXPORTS}]")
endif()
message(STATUS "${MODULE} exports exactly the 13 plug-in functions")
