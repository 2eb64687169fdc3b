# What is installed, and the packages made of it with CPack (cmake --workflow --preset release):
#   Linux:   migral-<version>-linux-x86_64.tar.gz, migral_<version>_<arch>.deb and
#            migral-<version>-1.<arch>.rpm, with the program in bin/, the manual page gzipped in
#            share/man/man1/, the README, the licence (LICENSE), the changes (CHANGELOG.md) and
#            the licence notices of the libraries linked into the program (NOTICES) in
#            share/doc/migral/, and the completions of bash, zsh and fish in their folders under
#            share/ (all under /usr in the .deb and the .rpm, which lay these out as their
#            systems expect: cmake/package_contents.cmake);
#   Windows: migral-<version>-win64.zip with migral.exe, the README, the changes, the manual as
#            text, the licence (LICENSE.txt), the notices (NOTICES.txt) and a note on running the
#            program, RUNNING.txt.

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
install(FILES README.md CHANGELOG.md DESTINATION ${readme_destination})
# MIGRAL's licence, and the licence notices of the libraries linked into the release program.
if(WIN32)
  install(FILES LICENSE DESTINATION ${readme_destination} RENAME LICENSE.txt)
  if(MIGRAL_NOTICES_FILE)
    install(FILES ${MIGRAL_NOTICES_FILE} DESTINATION ${readme_destination} RENAME NOTICES.txt)
  endif()
  install(FILES ${MIGRAL_WINDOWS_NOTE} DESTINATION .)
else()
  install(FILES LICENSE DESTINATION ${readme_destination})
  if(MIGRAL_NOTICES_FILE)
    install(FILES ${MIGRAL_NOTICES_FILE} DESTINATION ${readme_destination})
  endif()
endif()

# The shells' completions, made from the table of options (src/completion/), where each shell
# looks for them under a prefix such as /usr or /usr/local. The .deb moves zsh's to Debian's own
# folder for it.
if(MIGRAL_COMPLETION_FILES)
  list(GET MIGRAL_COMPLETION_FILES 0 bash_completion)
  list(GET MIGRAL_COMPLETION_FILES 1 zsh_completion)
  list(GET MIGRAL_COMPLETION_FILES 2 fish_completion)
  install(FILES ${bash_completion} DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
  install(FILES ${zsh_completion} DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/site-functions)
  install(FILES ${fish_completion} DESTINATION ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d)
endif()

# CHANGELOG.md as the .deb and the .rpm read it: a Debian changelog, gzipped without a name or a
# time in its header (-n) so that the same changes give the same bytes, and the .rpm's %changelog.
if(NOT WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/changelog.cmake)
  set(debian_changelog "${PROJECT_BINARY_DIR}/debian/changelog")
  set(rpm_changelog "${PROJECT_BINARY_DIR}/rpm/changelog")
  migral_write_changelogs("${PROJECT_SOURCE_DIR}/CHANGELOG.md" "${debian_changelog}"
                          "${rpm_changelog}")
  find_program(MIGRAL_GZIP gzip REQUIRED)
  add_custom_command(
    OUTPUT "${debian_changelog}.gz"
    COMMAND "${MIGRAL_GZIP}" -9 -n -k -f "${debian_changelog}"
    DEPENDS "${debian_changelog}"
    VERBATIM)
  add_custom_target(migral_changelog ALL DEPENDS "${debian_changelog}.gz")
endif()

set(CPACK_PACKAGE_NAME migral)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_CONTACT "${MIGRAL_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_VENDOR "The MIGRAL authors")
set(CPACK_PACKAGE_CHECKSUM SHA256)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME win64)
else()
  set(CPACK_GENERATOR TGZ DEB RPM)
  string(TOLOWER "${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR}" CPACK_SYSTEM_NAME)
endif()

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Depends, from dpkg-shlibdeps: the libraries the program links dynamically, which for the static
# release program are none.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The summary above is the first line of the description; this is the rest.
set(package_description
    "MIGRAL converts the user file of an OPUS 1.1x bulletin-board system\n"
    "(USER.DAT, fixed 1024-byte user slots) into the user list of a SIMPLEX 1.0x\n"
    "system (USERLIST.BBS, fixed 152-byte records). It asks for the OPUS file and\n"
    "the SIMPLEX directory, then converts every user and prints one progress line\n"
    "per user, with the console dialogue and failure reports of the MS-DOS\n"
    "original.")
string(JOIN "" package_description ${package_description})
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "${package_description}")
# What only a Debian package holds: its copyright file, in Debian's machine-readable format, and
# the Built-Using field, both made from the link (cmake/notices.cmake); the changes as a Debian
# changelog; and lintian's overrides, which say why the static program is as it is.
set(CPACK_MIGRAL_DEBIAN_COPYRIGHT "${MIGRAL_COPYRIGHT_FILE}")
set(CPACK_MIGRAL_DEBIAN_BUILT_USING "${MIGRAL_BUILT_USING_FILE}")
set(CPACK_MIGRAL_DEBIAN_CHANGELOG "${debian_changelog}.gz")
set(CPACK_MIGRAL_LINTIAN_OVERRIDES "${CMAKE_CURRENT_LIST_DIR}/lintian-overrides")

# The .rpm, for Fedora and openSUSE: the licence by its SPDX name, and LICENSE and NOTICES as
# licence files in /usr/share/licenses/migral/. It installs where man and the shells look, so it
# cannot be moved elsewhere, and it owns its own folders and no folder of the system (the shells'
# folders of completions are their packages').
set(CPACK_RPM_FILE_NAME RPM-DEFAULT)
set(CPACK_RPM_PACKAGE_LICENSE MIT)
set(CPACK_RPM_PACKAGE_GROUP Applications/File)
set(CPACK_RPM_PACKAGE_DESCRIPTION "${package_description}")
set(CPACK_PACKAGE_RELOCATABLE OFF)
set(CPACK_RPM_CHANGELOG_FILE "${rpm_changelog}")
set(CPACK_RPM_USER_FILELIST "%license /usr/share/licenses/migral/LICENSE"
                            "%license /usr/share/licenses/migral/NOTICES")
set(CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION
    /usr/share/man /usr/share/man/man1 /usr/share/licenses /usr/share/bash-completion
    /usr/share/bash-completion/completions /usr/share/zsh /usr/share/zsh/site-functions
    /usr/share/fish /usr/share/fish/vendor_completions.d)
# The same commit gives the same .rpm wherever it is built: a fixed build host, the date of the
# source as the build time and as the latest date of a file, and one compressor with one thread,
# whose output does not depend on the machine. No build-id links either: they would be folders
# of the system, /usr/lib/.build-id.
set(CPACK_RPM_SPEC_MORE_DEFINE
    "%define _buildhost reproducible
%define use_source_date_epoch_as_buildtime 1
%define clamp_mtime_to_source_date_epoch 1
%define _binary_payload w19T1.zstdio
%define _build_id_links none")

# Before CPack makes each package: the Debian fields that only the finished build knows.
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/package_fields.cmake)
# Once the files of a package are staged: each package's own layout, then the date of the source
# and fixed permissions for every file.
set(CPACK_MIGRAL_SOURCE_DATE_EPOCH ${MIGRAL_SOURCE_DATE_EPOCH})
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/package_contents.cmake
                            ${CMAKE_CURRENT_LIST_DIR}/staged_files.cmake)

include(CPack)
