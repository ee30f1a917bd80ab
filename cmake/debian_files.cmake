# Run by CPack on the files it has staged for the Debian package, before it
# packs them: lays them out as Debian does. The record of changes becomes the
# package's changelog, /usr/share/doc/tavik/changelog.gz, in Debian's form
# (one entry for each version of CHANGELOG.md, signed by the package's
# maintainer); it, the manual pages and the README are compressed (gzip -9n,
# no name or time inside, so that the same files give the same bytes); and
# the licence becomes the package's copyright file,
# /usr/share/doc/tavik/copyright. Programs linked statically get the lintian
# override that says why.
file(GLOB_RECURSE pages "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/share/man/man1/*.1")
file(GLOB_RECURSE readme "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/share/doc/tavik/README.md")
file(GLOB_RECURSE licence "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/share/doc/tavik/LICENSE")
file(GLOB_RECURSE changes "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/share/doc/tavik/CHANGELOG.md")
if(NOT pages OR NOT readme OR NOT licence OR NOT changes)
  message(FATAL_ERROR "the manual pages, README.md, CHANGELOG.md or LICENSE are not among the "
    "staged files under ${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
endif()
get_filename_component(doc "${changes}" DIRECTORY)
get_filename_component(share "${doc}/../.." ABSOLUTE)

# Debian's changelog names the maintainer of every entry with an address.
set(maintainer "${CPACK_DEBIAN_PACKAGE_MAINTAINER}")
if(NOT maintainer)
  set(maintainer "${CPACK_PACKAGE_CONTACT}")
endif()
if(NOT maintainer MATCHES "^[^<>]*[^ <>] <[^<>@ ]+@[^<>@ ]+>$")
  message(FATAL_ERROR "the package's maintainer '${maintainer}' is no name and <address>: "
    "configure with -DTAVIK_PACKAGE_MAINTAINER=\"Name <address>\"")
endif()

# The date of a heading, YYYY-MM-DD, as Debian's changelog writes it:
# "Fri, 25 Dec 2026 00:00:00 +0000".
function(tavik_debian_date year month day out)
  math(EXPR month "1${month} - 100")
  math(EXPR day "1${day} - 100")
  set(offsets 0 3 2 5 0 3 5 1 4 6 2 4)
  math(EXPR index "${month} - 1")
  list(GET offsets ${index} offset)
  set(y ${year})
  if(month LESS 3)
    math(EXPR y "${y} - 1")
  endif()
  math(EXPR weekday "(${y} + ${y} / 4 - ${y} / 100 + ${y} / 400 + ${offset} + ${day}) % 7")
  set(weekdays Sun Mon Tue Wed Thu Fri Sat)
  set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  list(GET weekdays ${weekday} weekdayName)
  list(GET months ${index} monthName)
  if(day LESS 10)
    set(day "0${day}")
  endif()
  set(${out} "${weekdayName}, ${day} ${monthName} ${year} 00:00:00 +0000" PARENT_SCOPE)
endfunction()

# Each "## VERSION (YYYY-MM-DD)" section an entry: its text indented by two,
# its list items as "  * ", their further lines as "    ".
file(READ "${changes}" markdown)
string(FIND "${markdown}" "\n## " start)
if(start EQUAL -1)
  message(FATAL_ERROR "${changes} has no section \"## VERSION (YYYY-MM-DD)\"")
endif()
string(SUBSTRING "${markdown}" ${start} -1 rest)
set(debian "")
set(first TRUE)
while(NOT rest STREQUAL "")
  string(SUBSTRING "${rest}" 4 -1 rest)
  string(FIND "${rest}" "\n## " next)
  if(next EQUAL -1)
    set(section "${rest}")
    set(rest "")
  else()
    string(SUBSTRING "${rest}" 0 ${next} section)
    string(SUBSTRING "${rest}" ${next} -1 rest)
  endif()
  string(FIND "${section}" "\n" end)
  string(SUBSTRING "${section}" 0 ${end} heading)
  string(SUBSTRING "${section}" ${end} -1 body)
  if(NOT heading MATCHES "^([^ ]+) \\(([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])\\)$")
    message(FATAL_ERROR "${changes}: a heading that is not \"VERSION (YYYY-MM-DD)\": ${heading}")
  endif()
  set(version "${CMAKE_MATCH_1}")
  tavik_debian_date(${CMAKE_MATCH_2} ${CMAKE_MATCH_3} ${CMAKE_MATCH_4} date)
  if(first AND NOT version STREQUAL CPACK_PACKAGE_VERSION)
    message(FATAL_ERROR "${changes} starts with version ${version}, the package is "
      "${CPACK_PACKAGE_VERSION}")
  endif()
  set(first FALSE)
  string(STRIP "${body}" body)
  string(REPLACE "\n" "\n  " body "  ${body}")
  string(REGEX REPLACE "^  - " "  * " body "${body}")
  string(REPLACE "\n  - " "\n  * " body "${body}")
  string(REPLACE "\n  \n" "\n\n" body "${body}")
  string(APPEND debian "${CPACK_PACKAGE_NAME} (${version}) unstable; urgency=medium\n\n"
    "${body}\n\n -- ${maintainer}  ${date}\n")
  if(NOT rest STREQUAL "")
    string(APPEND debian "\n")
  endif()
endwhile()
file(WRITE "${doc}/changelog" "${debian}")
file(REMOVE "${changes}")
set(changes "${doc}/changelog")

foreach(file IN LISTS pages readme changes)
  execute_process(COMMAND gzip -9nf "${file}" COMMAND_ERROR_IS_FATAL ANY)
endforeach()
file(RENAME "${licence}" "${doc}/copyright")

# A static link is the project's choice (TAVIK_STATIC): the programs need no
# shared library and start without the dynamic loader. lintian says so of
# each program in a way of its own, which the override answers with the
# reason; a dynamic build needs none.
set(override "")
if(CPACK_TAVIK_LINK STREQUAL "static-pie")
  set(override [[
# Both programs are static position-independent executables (-static-pie):
# ELF type DYN, loaded at an address of their own each run, with no entry of
# their dynamic section that names a library, since they need none. lintian
# takes every ELF file of type DYN that names no library for a shared
# library that fails to name its own; these are programs, and need nothing.
]])
  set(tag shared-library-lacks-prerequisites)
elseif(CPACK_TAVIK_LINK STREQUAL "static")
  set(override [[
# Both programs are linked statically on purpose, where the C library cannot
# link them -static-pie: they need no shared library at run time and start
# without the dynamic loader. A build that links them against the system's
# shared libraries configures with -DTAVIK_STATIC=OFF and needs no override.
]])
  set(tag statically-linked-binary)
endif()
if(NOT override STREQUAL "")
  foreach(program tavik tavik-prepare)
    string(APPEND override "${CPACK_PACKAGE_NAME}: ${tag} [usr/bin/${program}]\n")
  endforeach()
  file(WRITE "${share}/lintian/overrides/${CPACK_PACKAGE_NAME}" "${override}")
endif()
