# Run by CPack once the files of a package are staged, before staged_files.cmake dates them: each
# package's own layout. The install, and with it the .tar.gz, has the layout of a prefix such as
# /usr/local, with LICENSE and CHANGELOG.md beside the README. The .deb and the .rpm move or add
# what their systems expect elsewhere, so that their own tools find it.
set(staged "${CPACK_TEMPORARY_DIRECTORY}")
set(doc "${staged}/usr/share/doc/migral")

if(CPACK_GENERATOR STREQUAL "DEB")
  # Debian reads the licence from the copyright file and the changes from changelog.gz.
  file(REMOVE "${doc}/LICENSE" "${doc}/CHANGELOG.md")
  if(CPACK_MIGRAL_DEBIAN_COPYRIGHT)
    file(COPY_FILE "${CPACK_MIGRAL_DEBIAN_COPYRIGHT}" "${doc}/copyright")
  endif()
  file(COPY_FILE "${CPACK_MIGRAL_DEBIAN_CHANGELOG}" "${doc}/changelog.gz")
  file(MAKE_DIRECTORY "${staged}/usr/share/lintian/overrides")
  file(COPY_FILE "${CPACK_MIGRAL_LINTIAN_OVERRIDES}" "${staged}/usr/share/lintian/overrides/migral")
  # Debian's zsh looks in vendor-completions for the completions of packages.
  set(zsh "${staged}/usr/share/zsh")
  if(EXISTS "${zsh}/site-functions/_migral")
    file(MAKE_DIRECTORY "${zsh}/vendor-completions")
    file(RENAME "${zsh}/site-functions/_migral" "${zsh}/vendor-completions/_migral")
    file(REMOVE_RECURSE "${zsh}/site-functions")
  endif()
elseif(CPACK_GENERATOR STREQUAL "RPM")
  # Fedora and openSUSE keep licences apart from the documentation, which may be left out.
  set(licences "${staged}/usr/share/licenses/migral")
  file(MAKE_DIRECTORY "${licences}")
  foreach(licence LICENSE NOTICES)
    if(EXISTS "${doc}/${licence}")
      file(RENAME "${doc}/${licence}" "${licences}/${licence}")
    endif()
  endforeach()
endif()
