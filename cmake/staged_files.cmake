# Run by CPack once the files of a package are staged, before it packs them, so that the same
# commit gives the same package whoever builds it and when: every staged file and directory takes
# the date of the source in place of the time of the build (and so does what the packer dates
# itself: it reads SOURCE_DATE_EPOCH), and the permissions the builder's umask gave them.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  set(ENV{SOURCE_DATE_EPOCH} "${CPACK_MIGRAL_SOURCE_DATE_EPOCH}")
endif()
file(GLOB_RECURSE staged LIST_DIRECTORIES true "${CPACK_TEMPORARY_DIRECTORY}/*")
execute_process(COMMAND chmod -R u=rwX,go=rX "${CPACK_TEMPORARY_DIRECTORY}"
                COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND touch -h -d "@$ENV{SOURCE_DATE_EPOCH}" "${CPACK_TEMPORARY_DIRECTORY}"
                        ${staged}
                COMMAND_ERROR_IS_FATAL ANY)
