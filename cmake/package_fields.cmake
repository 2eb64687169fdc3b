# Read by CPack before it makes each package: the fields that only the finished build knows.
#
# The .deb's Built-Using names the exact source packages of the libraries linked into the
# program, which cmake/notices.cmake took from the link. CPack has no Built-Using of its own and
# writes each field's value as it is given, so the field follows on the maintainer's line.
if(CPACK_GENERATOR STREQUAL "DEB" AND CPACK_MIGRAL_DEBIAN_BUILT_USING)
  file(READ "${CPACK_MIGRAL_DEBIAN_BUILT_USING}" built_using)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}\nBuilt-Using: ${built_using}")
endif()
