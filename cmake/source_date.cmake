# The date of the source: SOURCE_DATE_EPOCH when the builder gives it, otherwise the time of the
# last commit. What carries a date (the manual page, the files in the packages) takes it from here
# and never from the build machine's clock, so that two builds of one commit agree. It is read
# when the build is configured, as a release build from a clean checkout always is.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(MIGRAL_SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
else()
  find_package(Git QUIET)
  if(Git_FOUND)
    execute_process(COMMAND "${GIT_EXECUTABLE}" log -1 --format=%ct
                    WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}"
                    OUTPUT_VARIABLE MIGRAL_SOURCE_DATE_EPOCH
                    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  endif()
endif()
# A tree outside git (an unpacked export) has the time its project file was last changed.
if(NOT MIGRAL_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
  file(TIMESTAMP "${PROJECT_SOURCE_DIR}/CMakeLists.txt" MIGRAL_SOURCE_DATE_EPOCH "%s" UTC)
endif()

# Formats a date, given as seconds since 1970, as string(TIMESTAMP) does (UTC, in the C locale's
# words).
function(migral_format_date output seconds format)
  set(builder_epoch "$ENV{SOURCE_DATE_EPOCH}")
  set(ENV{SOURCE_DATE_EPOCH} "${seconds}")
  string(TIMESTAMP date "${format}" UTC)
  set(ENV{SOURCE_DATE_EPOCH} "${builder_epoch}")
  set(${output} "${date}" PARENT_SCOPE)
endfunction()

# Formats the source date.
function(migral_source_date output format)
  migral_format_date(date "${MIGRAL_SOURCE_DATE_EPOCH}" "${format}")
  set(${output} "${date}" PARENT_SCOPE)
endfunction()
