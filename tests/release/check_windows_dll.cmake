# Reads the DLL's headers with the cross toolchain's objdump and checks what
# a user's client will rely on: a PE file of the build's processor (PE32 for
# 32-bit x86, PE32+ for x86-64), exactly the 13 plug-in
# functions exported under their plain names, no imports beyond the system's
# own DLLs (the C and C++ runtimes are inside), and a version resource that
# names the module.
#   cmake -DDLL=talorvex.dll -DOBJDUMP=i686-w64-mingw32-objdump -DPROCESSOR=i686 -DVERSION=1.2.3
#         -P check_windows_dll.cmake
include(${CMAKE_CURRENT_LIST_DIR}/plugin_exports.cmake)

talorvex_run_tool(headers ${OBJDUMP} -p ${DLL})

if(PROCESSOR STREQUAL "x86_64")
  set(format pei-x86-64)
  set(form "PE32+")
  set(magic 020b)
else()
  set(format pei-i386)
  set(form "PE32")
  set(magic 010b)
endif()
set(problems "")
if(NOT headers MATCHES "file format ${format}")
  string(APPEND problems "\n  not a ${format} file")
endif()
if(NOT headers MATCHES "Magic[ \t]+${magic}")
  string(APPEND problems "\n  the optional header is not ${form} (magic ${magic})")
endif()

# Export names: the rows under "[Ordinal/Name Pointer] Table".
string(REGEX MATCH "\\[Ordinal/Name Pointer\\] Table\n[^\n]*(\n[^\n]+)*" export_part "${headers}")
talorvex_listing_column(exports "${export_part}" "\\[ *[0-9]+\\] ([^\n]+)")
list(SORT exports)
if(NOT exports STREQUAL TALORVEX_PLUGIN_EXPORTS)
  string(APPEND problems "\n  exports are [${exports}]\n  expected    [${TALORVEX_PLUGIN_EXPORTS}]")
endif()

include(${CMAKE_CURRENT_LIST_DIR}/pe_imports.cmake)
talorvex_pe_imports("${headers}" imports problems)

# The version resource: the strings Windows shows in the file's properties,
# stored as UTF-16.
if(NOT headers MATCHES "\\.rsrc")
  string(APPEND problems "\n  no resource section (.rsrc): the file's properties would be empty")
endif()
file(READ ${DLL} contents HEX)
include(${CMAKE_CURRENT_LIST_DIR}/../../plugin/identity_text.cmake)
foreach(text IN ITEMS "ProductName" "${TALORVEX_NAME}" "FileVersion" "${VERSION}" "CompanyName"
                      "${TALORVEX_AUTHOR}" "FileDescription" "${TALORVEX_SUMMARY}")
  string(HEX "${text}" bytes)
  string(REGEX REPLACE "(..)" "\\100" utf16 "${bytes}")
  string(FIND "${contents}" "${utf16}" at)
  if(at EQUAL -1)
    string(APPEND problems "\n  the version resource lacks \"${text}\"")
  endif()
endforeach()

if(problems)
  message(FATAL_ERROR "${DLL} is not what a client can load:${problems}")
endif()
file(SIZE ${DLL} size)
message(STATUS "${DLL}: ${form} ${PROCESSOR}, ${size} bytes; exports [${exports}]; imports [${imports}]")
