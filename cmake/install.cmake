# Where `cmake --install` puts vtrail, and the packages CPack makes of it.
#
# POSIX (prefix ~/.local, /usr/local, or /usr in the Debian package):
#   bin/vtrail                          the program
#   share/vtrail/v.sh, v.bash, ...      the shell wrappers, sourced by the user
#   share/doc/vtrail/v_englsh.txt       the guides the banner names
#   share/doc/vtrail/v_german.txt
#   share/doc/vtrail/copyright          the licence
#   share/doc/vtrail/changelog.gz       the history, as Debian keeps it
#   share/man/man1/vtrail.1.gz          man 1 vtrail
#
# Windows (the zip): vtrail.exe, v.cmd, v.ps1 and the guides side by side, so that
# one folder on PATH is the whole installation.
include(GNUInstallDirs)

set(VTRAIL_GUIDES doc/v_englsh.txt doc/v_german.txt)

# Every wrapper in shell/ is installed, whichever shells it covers; the glob
# is looked at again on each build so a new wrapper needs no change here.
file(GLOB VTRAIL_WRAPPERS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/shell/v.*)

if(WIN32)
  install(TARGETS vtrail RUNTIME DESTINATION .)
  list(FILTER VTRAIL_WRAPPERS INCLUDE REGEX "/v\\.(cmd|ps1)$")
  install(FILES ${VTRAIL_WRAPPERS} DESTINATION .)
  # Notepad and `type` expect CR LF.
  foreach(guide IN LISTS VTRAIL_GUIDES)
    get_filename_component(name ${guide} NAME)
    file(READ ${PROJECT_SOURCE_DIR}/${guide} text)
    string(REPLACE "\n" "\r\n" text "${text}")
    file(WRITE ${PROJECT_BINARY_DIR}/guides/${name} "${text}")
    install(FILES ${PROJECT_BINARY_DIR}/guides/${name} DESTINATION .)
  endforeach()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${VTRAIL_GUIDES})
else()
  install(TARGETS vtrail RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  list(FILTER VTRAIL_WRAPPERS EXCLUDE REGEX "/v\\.cmd$")
  install(FILES ${VTRAIL_WRAPPERS} DESTINATION ${CMAKE_INSTALL_DATADIR}/vtrail)
  install(FILES ${VTRAIL_GUIDES} doc/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
  # The man page and the changelog compressed, as Debian keeps them.
  foreach(source doc/vtrail.1 doc/changelog)
    get_filename_component(name ${source} NAME)
    set(compressed ${PROJECT_BINARY_DIR}/compressed/${name}.gz)
    add_custom_command(OUTPUT ${compressed}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/compressed
      COMMAND ${CMAKE_COMMAND} -DIN=${PROJECT_SOURCE_DIR}/${source} -DOUT=${compressed}
              -P ${PROJECT_SOURCE_DIR}/cmake/gzip.cmake
      DEPENDS ${PROJECT_SOURCE_DIR}/${source} VERBATIM)
    list(APPEND VTRAIL_COMPRESSED ${compressed})
  endforeach()
  add_custom_target(compressed_docs ALL DEPENDS ${VTRAIL_COMPRESSED})
  install(FILES ${PROJECT_BINARY_DIR}/compressed/vtrail.1.gz
          DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${PROJECT_BINARY_DIR}/compressed/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

set(CPACK_PACKAGE_NAME vtrail)
set(CPACK_PACKAGE_VENDOR "the vtrail developers")
set(CPACK_PACKAGE_CONTACT "vtrail developers <vtrail@example.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "change directory by abbreviation")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "vtrail finds a directory from one short fragment per level: v ab gh goes to\n"
  "the first directory, depth first, whose successive names contain ab and gh,\n"
  "such as /abcdef/ghijklm. The program writes a cd command, and the v wrapper\n"
  "for bash, zsh, fish or sh runs it in the user's shell.")
set(CPACK_STRIP_FILES ON)
# Packages go into the build folder, never into the source tree.
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME win64)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # Depends is worked out from the libraries the program links.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

endif()

include(CPack)
