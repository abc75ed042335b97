# Checks that a binary we ship carries the protections users' systems
# expect, and names each one that is missing.
#   ELF (the Linux module and terminal host):
#     cmake -DFILE=talorvex.so -DREADELF=readelf -DNM=nm [-DMODULE=ON] [-DGLIBC=2.17]
#           [-DLIBGCC=4.8.0] [-DFORTIFIED="a.a|b.a"] -P check_hardening.cmake
#     full RELRO with BIND_NOW, a stack that is not executable, no text
#     relocations, no RPATH/RUNPATH, the stack protector, (FORTIFIED: the
#     libraries of our own code in the program that call what glibc
#     fortifies) fortified calls, and nothing needed but glibc and libgcc_s,
#     of version GLIBC and LIBGCC or older;
#     for the module also exactly the 13 plug-in functions exported.
#   PE (the Windows DLLs and programs):
#     cmake -DFILE=talorvex.dll -DOBJDUMP=x86_64-w64-mingw32-objdump -DPROCESSOR=x86_64 -P check_hardening.cmake
#     address-space randomisation (DYNAMIC_BASE, and HIGH_ENTROPY_VA on
#     x64), NX_COMPAT, no section both writable and executable, and imports
#     from KERNEL32 and msvcrt only.
include(${CMAKE_CURRENT_LIST_DIR}/tool_listing.cmake)
set(problems "")

if(READELF)
  talorvex_run_tool(segments ${READELF} -W -l ${FILE})
  talorvex_run_tool(dynamic ${READELF} -W -d ${FILE})
  talorvex_run_tool(symbols ${READELF} -W --dyn-syms ${FILE})
  talorvex_run_tool(versions ${READELF} -W -V ${FILE})

  if(NOT segments MATCHES "GNU_RELRO")
    string(APPEND problems "\n  no RELRO segment (link with -z relro)")
  endif()
  if(NOT dynamic MATCHES "\\(FLAGS\\)[^\n]*BIND_NOW" AND NOT dynamic MATCHES "\\(FLAGS_1\\)[^\n]*NOW")
    string(APPEND problems "\n  no BIND_NOW: RELRO is partial (link with -z now)")
  endif()
  string(REGEX MATCH "GNU_STACK[^\n]*" stack "${segments}")
  if(NOT stack)
    string(APPEND problems "\n  no GNU_STACK header: the stack may be executable (link with -z noexecstack)")
  elseif(stack MATCHES " RWE ")
    string(APPEND problems "\n  an executable stack (link with -z noexecstack)")
  endif()
  if(dynamic MATCHES "\\(TEXTREL\\)" OR dynamic MATCHES "\\(FLAGS\\)[^\n]*TEXTREL")
    string(APPEND problems "\n  text relocations (build position-independent code)")
  endif()
  if(dynamic MATCHES "\\((RPATH|RUNPATH)\\)")
    string(APPEND problems "\n  an RPATH or RUNPATH: the library search path of the machine that built it")
  endif()
  if(NOT symbols MATCHES " UND __stack_chk_fail")
    string(APPEND problems "\n  no stack protector (compile with -fstack-protector-strong)")
  endif()
  if(FORTIFIED)
    # The libraries linked in may bring fortified calls of their own, so our
    # own code is read: compiled with _FORTIFY_SOURCE, it calls the checking
    # forms, and never a plain member of the printf family.
    string(REPLACE "|" ";" own_code "${FORTIFIED}")
    talorvex_run_tool(own_symbols ${NM} -u ${own_code})
    if(NOT own_symbols MATCHES " U __[a-z]+_chk\n")
      string(APPEND problems "\n  no fortified calls in our code (compile with -D_FORTIFY_SOURCE=2 and optimisation)")
    endif()
    string(REGEX MATCHALL " U v?[fs]?printf\n" plain "${own_symbols}")
    if(plain)
      string(APPEND problems "\n  unfortified calls in our code:${plain}")
    endif()
  endif()

  # Nothing but glibc and its unwinder, libgcc_s, at versions the stated
  # floors already had: no C++ runtime of the build machine's version.
  talorvex_listing_column(needed "${dynamic}" "\\(NEEDED\\)[^\n]*\\[([^]]+)\\]")
  foreach(library IN LISTS needed)
    if(NOT library MATCHES "^(libc\\.so\\.6|libm\\.so\\.6|libpthread\\.so\\.0|libdl\\.so\\.2|ld-linux[-a-z0-9_]*\\.so\\.[0-9]+|libgcc_s\\.so\\.1)$")
      string(APPEND problems "\n  needs ${library}, which is neither glibc nor libgcc_s")
    endif()
  endforeach()
  set(summary "needs [${needed}]")
  foreach(floor IN ITEMS "GLIBC=${GLIBC}" "GCC=${LIBGCC}")
    string(REPLACE "=" ";" floor "${floor}")
    list(GET floor 0 prefix)
    list(GET floor 1 stated)
    talorvex_listing_column(asked "${versions}" "${prefix}_([0-9]+\\.[0-9]+(\\.[0-9]+)?)")
    set(newest "0")
    foreach(version IN LISTS asked)
      if(version VERSION_GREATER newest)
        set(newest "${version}")
      endif()
    endforeach()
    if(stated AND newest VERSION_GREATER stated)
      string(REGEX MATCHALL "[^ \n]+@${prefix}_${newest}[^ \n]*" newest_symbols "${symbols}")
      string(APPEND problems "\n  needs ${prefix}_${newest} (${newest_symbols}), newer than the stated ${stated}")
    endif()
    string(APPEND summary ", ${prefix}_${newest}")
  endforeach()

  if(MODULE)
    # Exactly the plug-in's entry points (the check stops here if not).
    set(MODULE "${FILE}")
    include(${CMAKE_CURRENT_LIST_DIR}/check_module_exports.cmake)
  endif()
elseif(OBJDUMP)
  talorvex_run_tool(headers ${OBJDUMP} -p ${FILE})
  talorvex_run_tool(sections ${OBJDUMP} -h ${FILE})
  # Each flag objdump names, and the linker option that sets it.
  set(wanted "DYNAMIC_BASE=dynamicbase" "NX_COMPAT=nxcompat")
  if(PROCESSOR STREQUAL "x86_64")
    list(APPEND wanted "HIGH_ENTROPY_VA=high-entropy-va")
  endif()
  foreach(pair IN LISTS wanted)
    string(REPLACE "=" ";" pair "${pair}")
    list(GET pair 0 flag)
    list(GET pair 1 option)
    if(NOT headers MATCHES "\n[\t ]+${flag}\n")
      string(APPEND problems "\n  no ${flag} (link with --${option})")
    endif()
  endforeach()
  # objdump marks a section READONLY when it is not writable, CODE when it
  # is executable.
  string(REGEX MATCHALL "\n +[0-9]+ [^ ]+[^\n]*\n[^\n]*" section_rows "${sections}")
  foreach(row IN LISTS section_rows)
    if(row MATCHES "CODE" AND NOT row MATCHES "READONLY")
      string(REGEX MATCH "^\n +[0-9]+ ([^ ]+)" ignored "${row}")
      string(APPEND problems "\n  section ${CMAKE_MATCH_1} is both writable and executable")
    endif()
  endforeach()
  include(${CMAKE_CURRENT_LIST_DIR}/pe_imports.cmake)
  talorvex_pe_imports("${headers}" imports problems)
  set(summary "imports [${imports}]")
else()
  message(FATAL_ERROR "give READELF for an ELF file or OBJDUMP for a PE file")
endif()

if(problems)
  message(FATAL_ERROR "${FILE} lacks protections users' systems expect:${problems}")
endif()
message(STATUS "${FILE}: hardened; ${summary}")
