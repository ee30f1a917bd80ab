# Run by CPack on the files it has staged for the Debian package, before it
# packs them: lays them out as Debian does. The record of changes becomes the
# package's changelog, /usr/share/doc/tavik/changelog.gz; it, the manual pages
# and the README are compressed (gzip -9n, no name or time inside, so that the
# same files give the same bytes); and the licence becomes the package's
# copyright file, /usr/share/doc/tavik/copyright.
file(GLOB_RECURSE pages "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/share/man/man1/*.1")
file(GLOB_RECURSE readme "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/share/doc/tavik/README.md")
file(GLOB_RECURSE licence "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/share/doc/tavik/LICENSE")
file(GLOB_RECURSE changes "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/share/doc/tavik/CHANGELOG.md")
if(NOT pages OR NOT readme OR NOT licence OR NOT changes)
  message(FATAL_ERROR "the manual pages, README.md, CHANGELOG.md or LICENSE are not among the "
    "staged files under ${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
endif()
get_filename_component(doc "${changes}" DIRECTORY)
file(RENAME "${changes}" "${doc}/changelog")
set(changes "${doc}/changelog")
foreach(file IN LISTS pages readme changes)
  execute_process(COMMAND gzip -9nf "${file}" COMMAND_ERROR_IS_FATAL ANY)
endforeach()
file(RENAME "${licence}" "${doc}/copyright")
