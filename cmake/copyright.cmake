# The copyright line of LICENSE, its first line that begins with "Copyright ", read one way for
# all that shows it: --version and the Windows version resource, the .deb's copyright file, and
# the release check that compares them with LICENSE. Included, it gives
# migral_copyright_line(OUTPUT LICENSE); run as a script (cmake -DLICENSE=... -P copyright.cmake),
# it prints the line.
function(migral_copyright_line output license)
  file(STRINGS "${license}" line REGEX "^Copyright " LIMIT_COUNT 1)
  set(${output} "${line}" PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  migral_copyright_line(line "${LICENSE}")
  execute_process(COMMAND "${CMAKE_COMMAND}" -E echo "${line}")
endif()
