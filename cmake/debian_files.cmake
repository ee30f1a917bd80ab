# Run by CPack on the files it has staged for the Debian package, before it
# packs them: lays them out as Debian does. The manual pages and the README are
# compressed (gzip -9n, no name or time inside, so that the same files give the
# same bytes), and the licence becomes the package's copyright file,
# /usr/share/doc/tavik/copyright.
file(GLOB_RECURSE pages "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/share/man/man1/*.1")
file(GLOB_RECURSE readme "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/share/doc/tavik/README.md")
file(GLOB_RECURSE licence "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/share/doc/tavik/LICENSE")
if(NOT pages OR NOT readme OR NOT licence)
  message(FATAL_ERROR "the manual pages, README.md or LICENSE are not among the staged files "
    "under ${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
endif()
foreach(file IN LISTS pages readme)
  execute_process(COMMAND gzip -9nf "${file}" COMMAND_ERROR_IS_FATAL ANY)
endforeach()
get_filename_component(doc "${licence}" DIRECTORY)
file(RENAME "${licence}" "${doc}/copyright")
