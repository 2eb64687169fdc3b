# What is installed, and the packages made of it with CPack (cmake --workflow --preset release):
#   Linux:   migral-<version>-linux-x86_64.tar.gz and migral_<version>_<arch>.deb, with the
#            program in bin/, the manual page gzipped in share/man/man1/ and the README and the
#            licence notices of the libraries linked into the program (NOTICES) in
#            share/doc/migral/ (under /usr in the .deb);
#   Windows: migral-<version>-win64.zip with migral.exe, the README, the manual as text, the
#            notices (NOTICES.txt) and a note on running the program, RUNNING.txt.

if(WIN32)
  set(program_destination .)
  set(manual_destination .)
  set(readme_destination .)
else()
  set(program_destination ${CMAKE_INSTALL_BINDIR})
  set(manual_destination ${CMAKE_INSTALL_MANDIR}/man1)
  set(readme_destination ${CMAKE_INSTALL_DOCDIR})
endif()
install(TARGETS migral RUNTIME DESTINATION ${program_destination})
if(MIGRAL_MANUAL_FILE)
  install(FILES ${MIGRAL_MANUAL_FILE} DESTINATION ${manual_destination})
endif()
install(FILES README.md DESTINATION ${readme_destination})
# The licence notices of the libraries linked into the release program.
if(MIGRAL_NOTICES_FILE)
  if(WIN32)
    install(FILES ${MIGRAL_NOTICES_FILE} DESTINATION ${readme_destination} RENAME NOTICES.txt)
  else()
    install(FILES ${MIGRAL_NOTICES_FILE} DESTINATION ${readme_destination})
  endif()
endif()
if(WIN32)
  install(FILES ${MIGRAL_WINDOWS_NOTE} DESTINATION .)
endif()

set(MIGRAL_PACKAGE_MAINTAINER "MIGRAL maintainers <maintainers@migral.invalid>"
    CACHE STRING "The maintainer named in the packages (Debian: Name <address>)")

set(CPACK_PACKAGE_NAME migral)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_CONTACT "${MIGRAL_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_CHECKSUM SHA256)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME win64)
else()
  set(CPACK_GENERATOR TGZ DEB)
  string(TOLOWER "${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR}" CPACK_SYSTEM_NAME)
endif()

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Depends, from dpkg-shlibdeps: the libraries the program links dynamically, which for the static
# release program are none.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The summary above is the first line of the description; this is the rest.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "MIGRAL converts the user file of an OPUS 1.1x bulletin-board system\n"
    "(USER.DAT, fixed 1024-byte user slots) into the user list of a SIMPLEX 1.0x\n"
    "system (USERLIST.BBS, fixed 152-byte records). It asks for the OPUS file and\n"
    "the SIMPLEX directory, then converts every user and prints one progress line\n"
    "per user, with the console dialogue and failure reports of the MS-DOS\n"
    "original.")
string(JOIN "" CPACK_DEBIAN_PACKAGE_DESCRIPTION ${CPACK_DEBIAN_PACKAGE_DESCRIPTION})

# The staged files get the date of the source and fixed permissions before they are packed.
set(CPACK_MIGRAL_SOURCE_DATE_EPOCH ${MIGRAL_SOURCE_DATE_EPOCH})
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/staged_files.cmake)

include(CPack)
