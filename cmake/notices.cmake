# Run after the release program is linked (cmake -DMAP=... -DNOTICES=... -DBUILD_DIR=...
# -P notices.cmake): the
# licence notices of every library linked into it, as their licences ask of a program that
# carries them. The linker's map names the archives it took members from (the C and C++
# libraries, libgcc, libedit and what it needs); dpkg names the package of each, and the package's
# copyright file is its notice. So the list follows the link, whatever it comes to pull in.
file(STRINGS "${MAP}" map_lines REGEX "^[^ \t(]+\\.a\\(")
set(archives)
foreach(line IN LISTS map_lines)
  string(REGEX REPLACE "\\(.*" "" archive "${line}")
  # The program's own libraries, which the build made, carry no notice of another's.
  file(REAL_PATH "${archive}" archive BASE_DIRECTORY "${BUILD_DIR}")
  cmake_path(IS_PREFIX BUILD_DIR "${archive}" NORMALIZE own)
  if(NOT own)
    list(APPEND archives "${archive}")
  endif()
endforeach()
list(REMOVE_DUPLICATES archives)
if(NOT archives)
  message(FATAL_ERROR "The link map ${MAP} names no library")
endif()

find_program(DPKG dpkg REQUIRED)
set(packages)
foreach(archive IN LISTS archives)
  # dpkg knows a file under the name its package installed it by, with or without /usr.
  string(REGEX REPLACE "^/usr/" "/" without_usr "${archive}")
  execute_process(COMMAND "${DPKG}" -S "${archive}" OUTPUT_VARIABLE owner RESULT_VARIABLE failed
                  ERROR_QUIET)
  if(failed)
    execute_process(COMMAND "${DPKG}" -S "${without_usr}" OUTPUT_VARIABLE owner
                    RESULT_VARIABLE failed ERROR_QUIET)
  endif()
  if(failed)
    message(FATAL_ERROR "No package holds ${archive}, so its licence notice is unknown")
  endif()
  string(REGEX REPLACE "[:,].*" "" package "${owner}")
  get_filename_component(name "${archive}" NAME)
  list(APPEND packages "${package}")
  list(APPEND archives_of_${package} "${name}")
endforeach()
list(REMOVE_DUPLICATES packages)
list(SORT packages)

set(text "The program in this package carries these libraries, linked into it statically.\n")
string(APPEND text "Each one's licence notice follows, as its package on the build machine gives it.\n")
foreach(package IN LISTS packages)
  set(copyright "/usr/share/doc/${package}/copyright")
  if(NOT EXISTS "${copyright}")
    message(FATAL_ERROR "The package ${package} has no ${copyright}")
  endif()
  file(READ "${copyright}" notice)
  list(REMOVE_DUPLICATES archives_of_${package})
  list(SORT archives_of_${package})
  list(JOIN archives_of_${package} ", " names)
  string(APPEND text "\n==== ${names} (Debian package ${package}) ====\n\n${notice}")
endforeach()
file(WRITE "${NOTICES}" "${text}")
