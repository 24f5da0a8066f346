# Install rules and the Debian package (CPack's DEB generator): the programs,
# their man pages gzipped, their bash completions, the sample data, the
# copyright file, the changelog and the systemd user units.

# The one contact address, which the package, its copyright file and its
# changelog name.
file(STRINGS ${PROJECT_SOURCE_DIR}/dist/contact YESTRAL_CONTACT LIMIT_COUNT 1)
configure_file(dist/debian/copyright.in ${PROJECT_BINARY_DIR}/debian/copyright @ONLY)
configure_file(dist/debian/changelog.in ${PROJECT_BINARY_DIR}/debian/changelog @ONLY)

set(YESTRAL_PROGRAMS yestral yestral-check yestral-setup yestral-mail)
if(TARGET yestral-import)
  list(APPEND YESTRAL_PROGRAMS yestral-import)
endif()
if(TARGET yestral-export)
  list(APPEND YESTRAL_PROGRAMS yestral-export)
endif()
install(TARGETS ${YESTRAL_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

if(NOT WIN32)
  # Man pages and the changelog go compressed, as Debian keeps them; -n leaves
  # out the name and time, so the same page always gives the same bytes.
  find_program(YESTRAL_GZIP gzip REQUIRED)
  set(compressed_docs)
  function(yestral_gzip source destination)
    set(output ${PROJECT_BINARY_DIR}/compressed/${destination})
    add_custom_command(OUTPUT ${output}
                       COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/compressed
                       COMMAND ${YESTRAL_GZIP} -9n < ${source} > ${output}
                       DEPENDS ${source} VERBATIM)
    set(compressed_docs ${compressed_docs} ${output} PARENT_SCOPE)
  endfunction()
  foreach(program IN LISTS YESTRAL_PROGRAMS)
    yestral_gzip(${PROJECT_SOURCE_DIR}/man/${program}.1 ${program}.1.gz)
    install(FILES ${PROJECT_BINARY_DIR}/compressed/${program}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endforeach()
  yestral_gzip(${PROJECT_BINARY_DIR}/debian/changelog changelog.gz)
  add_custom_target(yestral_compressed_docs ALL DEPENDS ${compressed_docs})
  install(FILES ${PROJECT_BINARY_DIR}/compressed/changelog.gz ${PROJECT_BINARY_DIR}/debian/copyright
          DESTINATION ${CMAKE_INSTALL_DOCDIR})

  file(GLOB YESTRAL_SAMPLE_DATA ${PROJECT_SOURCE_DIR}/examples/yest.* ${PROJECT_SOURCE_DIR}/examples/wit.wit)
  # The package's own data, which yestral-setup --examples reads: never
  # under doc/, which minimal systems leave out.
  install(FILES ${YESTRAL_SAMPLE_DATA} DESTINATION ${CMAKE_INSTALL_DATADIR}/yestral/examples)
  # Bash completions, each written at build time by its tool from the table
  # its command line is parsed with, so the two cannot differ. A tool that
  # joins YESTRAL_PROGRAMS gets its completion here; yestral takes no options.
  set(completions)
  foreach(program IN LISTS YESTRAL_PROGRAMS)
    if(program STREQUAL yestral)
      continue()
    endif()
    set(completion ${PROJECT_BINARY_DIR}/completions/${program})
    add_custom_command(OUTPUT ${completion}
                       COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/completions
                       COMMAND ${program} --bash-completion > ${completion}
                       DEPENDS ${program} VERBATIM)
    list(APPEND completions ${completion})
  endforeach()
  add_custom_target(yestral_completions ALL DEPENDS ${completions})
  install(FILES ${completions} DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
  # User units: systemd looks for them under the prefix's lib/, never lib64/.
  configure_file(dist/systemd/yestral.service.in ${PROJECT_BINARY_DIR}/systemd/yestral.service @ONLY)
  configure_file(dist/systemd/yestral-mail.service.in ${PROJECT_BINARY_DIR}/systemd/yestral-mail.service @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/systemd/yestral.service dist/systemd/yestral.timer
                ${PROJECT_BINARY_DIR}/systemd/yestral-mail.service dist/systemd/yestral-mail.timer
          DESTINATION lib/systemd/user)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME yestral)
set(CPACK_PACKAGE_VENDOR "the yestral developers")
set(CPACK_PACKAGE_CONTACT "${YESTRAL_CONTACT}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The completions are loaded by bash-completion; without it they lie unused.
# yestral-mail hands its mail to whatever provides /usr/sbin/sendmail, and
# shows its notice through notify-send.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "bash-completion, default-mta | mail-transport-agent, libnotify-bin")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "daily bulletin of events, birthdays and a witticism")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "yestral, run once a day, writes a bulletin for the current date: the
events and birthdays recorded for this day of the month, a witticism for
the date and, near the turn of the month, a mortgage reminder. The
bulletin is a text file with ANSI colours, ready to be shown with cat.

yestral-setup sets a user up in one step, yestral-check finds the traps
in the data files, yestral-import brings in records from calendar
files, yestral-export writes the bulletins' events and birthdays as
an iCalendar file and yestral-mail delivers the bulletin as a mail, an
HTML page or a desktop notice. A systemd user timer runs yestral daily
and at login; another mails the bulletin every morning.")
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
include(CPack)
