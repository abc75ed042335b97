# The names a host looks up, sorted, read from the one list of entry points
# in plugin/export_list.h.
include(${CMAKE_CURRENT_LIST_DIR}/tool_listing.cmake)
file(READ ${CMAKE_CURRENT_LIST_DIR}/../../plugin/export_list.h talorvex_plugin_header)
talorvex_listing_column(TALORVEX_PLUGIN_EXPORTS "${talorvex_plugin_header}" "\n +X\\([^,]+, ([A-Za-z]+),")
list(TRANSFORM TALORVEX_PLUGIN_EXPORTS PREPEND "ts3plugin_")
list(LENGTH TALORVEX_PLUGIN_EXPORTS talorvex_export_count)
if(NOT talorvex_export_count EQUAL 13)
  message(FATAL_ERROR "read ${talorvex_export_count} entry points from plugin/export_list.h, not 13: [${TALORVEX_PLUGIN_EXPORTS}]")
endif()
list(SORT TALORVEX_PLUGIN_EXPORTS)
