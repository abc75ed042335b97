# What users download for Linux runs on glibc 2.17 and newer, though it is
# built on a newer one: every glibc symbol it asks for, its own and the
# static C++ runtime's, is bound at a version glibc 2.17 already had. The
# symbols that only newer versions have are redirected (the linker's --wrap)
# to replacements in release/glibc_floor.cpp. The release's hardening test
# fails if anything newer is left.
set(TALORVEX_GLIBC_FLOOR 2.17 CACHE STRING "The oldest glibc the Linux downloads are built to need")
# The exception unwinder is the system's libgcc_s; the one beside glibc 2.17
# on the distributions of its time is GCC 4.8's.
set(TALORVEX_LIBGCC_FLOOR 4.8.0 CACHE STRING "The oldest libgcc_s the Linux downloads are built to need")

#   talorvex_hold_to_glibc_floor(TARGET SYMBOL...)
# Links the replacements into TARGET and redirects each SYMBOL to its own.
function(talorvex_hold_to_glibc_floor target)
  target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/release/glibc_floor.cpp)
  # The replacements call the old versions by name: no built-in may stand in.
  set_source_files_properties(${PROJECT_SOURCE_DIR}/release/glibc_floor.cpp TARGET_DIRECTORY ${target} PROPERTIES COMPILE_OPTIONS "-fno-builtin")
  set(wraps ${ARGN})
  list(TRANSFORM wraps PREPEND "LINKER:--wrap=")
  target_link_options(${target} PRIVATE ${wraps})
endfunction()
