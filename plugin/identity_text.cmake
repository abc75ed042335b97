# The module's identity read from plugin/identity_text.h, for the build's
# checks: TALORVEX_NAME, TALORVEX_AUTHOR, TALORVEX_SUMMARY. (The version is
# the project's, PROJECT_VERSION.)
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/identity_text.h talorvex_identity_lines REGEX "^#define TALORVEX_[A-Z]+ \"")
foreach(line IN LISTS talorvex_identity_lines)
  string(REGEX REPLACE "^#define (TALORVEX_[A-Z]+) \"(.*)\"$" "\\1" name "${line}")
  string(REGEX REPLACE "^#define (TALORVEX_[A-Z]+) \"(.*)\"$" "\\2" value "${line}")
  set(${name} "${value}")
endforeach()
