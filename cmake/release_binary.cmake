# The program as the packages ship it. With MIGRAL_RELEASE_BINARY (the release presets) it is
# stripped and reproducible: no path of the build machine and no time of the build goes into it,
# so the same commit gives the same bytes wherever and whenever it is built. On Linux it is linked
# fully static, as a static PIE (so that address-space randomisation still applies): a run then
# neither loads nor relocates a shared C++ runtime or C library, which is most of what a short run
# costs beyond the system calls it needs, and the package depends on nothing. The price: a larger
# program, and a fix in the C library reaches it only with a new build. The program uses nothing
# of the C library that a static link cannot give (no name service, no dlopen, no iconv).
option(MIGRAL_RELEASE_BINARY "Build the program stripped, reproducibly and, on Linux, statically" OFF)

if(MIGRAL_RELEASE_BINARY AND NOT MSVC)
  add_compile_options("-ffile-prefix-map=${PROJECT_BINARY_DIR}/=" "-ffile-prefix-map=${PROJECT_SOURCE_DIR}/=")
  if(NOT APPLE)
    add_link_options(-s)
  endif()
  if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    add_link_options(-static-pie)
  endif()
  if(WIN32)
    # The PE header's time stamp would otherwise be the time of the link.
    add_link_options(-Wl,--no-insert-timestamp)
  endif()
endif()

# Called for the program once it is defined: the compilers' names and versions that each object
# of the link brings along in .comment are of no use to it.
function(migral_finish_release_binary target)
  if(MIGRAL_RELEASE_BINARY AND NOT MSVC AND NOT WIN32)
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND "${CMAKE_OBJCOPY}" --remove-section=.comment "$<TARGET_FILE:${target}>" VERBATIM)
  endif()
endfunction()
