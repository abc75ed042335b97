# The names a host looks up, sorted, read from the one list of entry points
# in plugin/plugin.h.
file(READ ${CMAKE_CURRENT_LIST_DIR}/../plugin/plugin.h talorvex_plugin_header)
string(REGEX MATCHALL "\n +X\\([^,]+, [A-Za-z]+," talorvex_export_rows "${talorvex_plugin_header}")
set(TALORVEX_PLUGIN_EXPORTS "")
foreach(row IN LISTS talorvex_export_rows)
  string(REGEX REPLACE "^\n +X\\([^,]+, ([A-Za-z]+),$" "ts3plugin_\\1" name "${row}")
  list(APPEND TALORVEX_PLUGIN_EXPORTS "${name}")
endforeach()
list(LENGTH TALORVEX_PLUGIN_EXPORTS talorvex_export_count)
if(NOT talorvex_export_count EQUAL 13)
  message(FATAL_ERROR "read ${talorvex_export_count} entry points from plugin/plugin.h, not 13: [${TALORVEX_PLUGIN_EXPORTS}]")
endif()
list(SORT TALORVEX_PLUGIN_EXPORTS)
