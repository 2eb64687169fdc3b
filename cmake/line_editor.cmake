# libedit, the line editor of replies typed at a POSIX terminal (BSD licence; not GNU readline,
# whose licence would bind the whole program), and what it needs: the terminal database of
# ncurses, and libbsd for strvis (with libmd beneath it). Linked statically where the system has
# the static libraries, as the release must (its program loads no shared library); otherwise
# shared, as on Fedora, which has no static libedit. Sets MIGRAL_LIBEDIT_INCLUDE_DIR and
# MIGRAL_LINE_EDITOR_LIBRARIES.
find_path(MIGRAL_LIBEDIT_INCLUDE_DIR histedit.h REQUIRED)

find_library(MIGRAL_LIBEDIT_STATIC NAMES libedit.a)
find_library(MIGRAL_TERMINFO_STATIC NAMES libtinfo.a libncursesw.a libncurses.a)
find_library(MIGRAL_LIBBSD_STATIC NAMES libbsd.a)
find_library(MIGRAL_LIBMD_STATIC NAMES libmd.a)
set(static_line_editor ${MIGRAL_LIBEDIT_STATIC} ${MIGRAL_TERMINFO_STATIC} ${MIGRAL_LIBBSD_STATIC}
                       ${MIGRAL_LIBMD_STATIC})

if(MIGRAL_LIBEDIT_STATIC AND MIGRAL_TERMINFO_STATIC AND MIGRAL_LIBBSD_STATIC AND MIGRAL_LIBMD_STATIC)
  set(MIGRAL_LINE_EDITOR_LIBRARIES ${static_line_editor})
elseif(MIGRAL_RELEASE_BINARY AND CMAKE_SYSTEM_NAME STREQUAL "Linux")
  message(FATAL_ERROR "The release links libedit statically, and found only: ${static_line_editor}"
                      " (on Debian: apt-get install libedit-dev)")
else()
  find_library(MIGRAL_LIBEDIT NAMES edit REQUIRED)
  find_library(MIGRAL_TERMINFO NAMES tinfo ncursesw ncurses REQUIRED)
  set(MIGRAL_LINE_EDITOR_LIBRARIES ${MIGRAL_LIBEDIT} ${MIGRAL_TERMINFO})
endif()
message(STATUS "Line editor: ${MIGRAL_LINE_EDITOR_LIBRARIES}")
