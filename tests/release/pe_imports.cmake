# The DLLs a PE file imports, from objdump -p's headers, and a problem line
# for each one beyond what a shipped binary may need: the system's KERNEL32
# and msvcrt (the C++ runtime is linked in).
#   talorvex_pe_imports(HEADERS imports_var problems_var)
include(${CMAKE_CURRENT_LIST_DIR}/tool_listing.cmake)

function(talorvex_pe_imports headers imports_var problems_var)
  talorvex_listing_column(imports "${headers}" "DLL Name: ([^\n]+)")
  set(problems "${${problems_var}}")
  foreach(name IN LISTS imports)
    string(TOLOWER "${name}" lower)
    if(NOT lower MATCHES "^(kernel32|msvcrt)\\.dll$")
      string(APPEND problems "\n  imports ${name}: only KERNEL32 and msvcrt are expected")
    endif()
  endforeach()
  set(${imports_var} "${imports}" PARENT_SCOPE)
  set(${problems_var} "${problems}" PARENT_SCOPE)
endfunction()
