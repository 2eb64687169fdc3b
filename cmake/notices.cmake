# Run after the release program is linked (cmake -DMAP=... -DNOTICES=... -DBUILD_DIR=...
# -DMAINTAINER=... [-DLICENSE=... -DCOPYRIGHT=... -DBUILT_USING=...] -P notices.cmake): the
# licence notices of every library linked into it, as their licences ask of a program that
# carries them. The linker's map names the archives it took members from (the C and C++
# libraries, libgcc, libedit and what it needs); dpkg names the package of each, the source
# package it was built from, and the package's copyright file, which is its notice. So the list
# follows the link, whatever it comes to pull in, and a library whose package or notice cannot be
# found fails the build.
#
# NOTICES holds the notices and says where the sources are. For the .deb, COPYRIGHT is the same
# in Debian's machine-readable format, with MIGRAL's own licence, LICENSE, first; BUILT_USING is
# the value of the .deb's Built-Using field: the exact source packages of the libraries, which
# Debian keeps available for as long as a package names them there.
cmake_minimum_required(VERSION 3.25)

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
find_program(DPKG_QUERY dpkg-query REQUIRED)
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

# Each package's version, the source package it was built from and that one's version, its
# archives ("libgcc.a, libgcc_eh.a") and its notice.
set(sources)
foreach(package IN LISTS packages)
  execute_process(COMMAND "${DPKG_QUERY}" -W "-f=\${Version}|\${source:Package}|\${source:Version}"
                          "${package}"
                  OUTPUT_VARIABLE fields COMMAND_ERROR_IS_FATAL ANY)
  string(REPLACE "|" ";" fields "${fields}")
  list(GET fields 0 version_of_${package})
  list(GET fields 1 source_of_${package})
  list(GET fields 2 source_version_of_${package})
  list(APPEND sources "${source_of_${package}} (= ${source_version_of_${package}})")
  list(REMOVE_DUPLICATES archives_of_${package})
  list(SORT archives_of_${package})
  list(JOIN archives_of_${package} ", " names_of_${package})
  set(copyright "/usr/share/doc/${package}/copyright")
  if(NOT EXISTS "${copyright}")
    message(FATAL_ERROR "The package ${package} has no ${copyright}")
  endif()
  file(READ "${copyright}" notice_of_${package})
endforeach()
list(REMOVE_DUPLICATES sources)
list(SORT sources)

set(text "The program in this package carries these libraries, linked into it statically.
Each one's licence notice follows, as its package on the build machine gives it.

Each library was built from the Debian source package named in its heading, in
the version named there. Debian keeps every version of its source packages at
https://snapshot.debian.org/package/NAME/VERSION/, and while a version is
current, `apt-get source NAME=VERSION` fetches it from any Debian mirror.
MIGRAL's own source is free under the MIT licence, so that the program can be
built again and linked with a changed library, as the GNU LGPL asks of a
program that carries a library under it (on Linux, the C library).

For three years from the date of this package, its maintainer,
${MAINTAINER},
gives anyone who asks a copy of these sources and of MIGRAL's own, on a medium
customarily used for software interchange, for no more than the cost of making
and sending it.
")
foreach(package IN LISTS packages)
  string(APPEND text "\n==== ${names_of_${package}} (Debian package ${package} "
                     "${version_of_${package}}, from the source package ${source_of_${package}} "
                     "${source_version_of_${package}}) ====\n\n${notice_of_${package}}")
endforeach()
file(WRITE "${NOTICES}" "${text}")

if(NOT COPYRIGHT)
  return()
endif()

list(JOIN sources ", " built_using)
file(WRITE "${BUILT_USING}" "${built_using}")

# A text as the body of a field: each line indented by a blank, an empty one as " .".
function(field_body output text)
  string(REGEX REPLACE "\n+$" "" text "${text}")
  string(REPLACE "\n" "\n " text " ${text}")
  # Each pass takes every other empty line of a run of them, so it takes two for any run.
  foreach(pass 1 2)
    string(REGEX REPLACE "\n[ \t]+\n" "\n .\n" text "${text}")
  endforeach()
  set(${output} "${text}" PARENT_SCOPE)
endfunction()

# MIGRAL's own licence, from LICENSE: its copyright line, and its text after that line.
include(${CMAKE_CURRENT_LIST_DIR}/copyright.cmake)
migral_copyright_line(copyright_line "${LICENSE}")
string(REGEX REPLACE "^Copyright \\(c\\) " "" migral_copyright "${copyright_line}")
file(READ "${LICENSE}" licence)
string(FIND "${licence}" "\n${copyright_line}\n" at)
string(LENGTH "\n${copyright_line}\n" length)
math(EXPR at "${at} + ${length}")
string(SUBSTRING "${licence}" ${at} -1 expat)
string(STRIP "${expat}" expat)
field_body(expat "${expat}")

set(copyright "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: MIGRAL
Upstream-Contact: ${MAINTAINER}
Comment: usr/bin/migral is linked statically. Besides MIGRAL's own code it
 carries the libraries of the Files paragraphs after the first, each named by its
 archive; their notices follow, as the Debian packages of the build machine give
 them, in one License paragraph for each. usr/share/doc/migral/NOTICES holds the
 same notices and says where the sources of the libraries are.

Files: *
Copyright: ${migral_copyright}
License: Expat
")
# Packages that share a notice, such as the C++ runtime and libgcc, share its paragraph; it is
# named after the package whose documentation holds the file.
set(notices)
foreach(package IN LISTS packages)
  file(REAL_PATH "/usr/share/doc/${package}/copyright" notice_file)
  cmake_path(GET notice_file PARENT_PATH notice_folder)
  cmake_path(GET notice_folder FILENAME licence_name)
  set(licence_name "${licence_name}-notice")
  if(NOT licence_name IN_LIST notices)
    list(APPEND notices "${licence_name}")
    set(notice_${licence_name} "${notice_of_${package}}")
  endif()
  string(REPLACE ", " " " files "${names_of_${package}}")
  string(APPEND copyright "
Files: ${files}
Copyright: the holders that the notice ${licence_name} names
License: ${licence_name}
Comment: From the Debian package ${package} ${version_of_${package}}, built from
 the source package ${source_of_${package}} ${source_version_of_${package}}.
")
endforeach()
string(APPEND copyright "\nLicense: Expat\n${expat}\n")
foreach(licence_name IN LISTS notices)
  field_body(body "${notice_${licence_name}}")
  string(APPEND copyright "\nLicense: ${licence_name}\n${body}\n")
endforeach()
file(WRITE "${COPYRIGHT}" "${copyright}")
