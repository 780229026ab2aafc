# What the install rules add to the shell, its module and its manual page:
# the changelog and the copyright notice, which the Debian package takes from
# debian/ itself (debian/rules builds it through these rules).

# The compiler's name and version (.comment) is of no use in an installed
# binary, and Debian's builds take it out (dh_strip): so here, for cmake
# --install, after the strip when there is one (--strip).
foreach(installed ${CMAKE_INSTALL_BINDIR}/tindle ${TINDLE_MODULE_DIR}/readline.so)
    install(CODE "execute_process(COMMAND ${CMAKE_OBJCOPY} --remove-section=.comment
        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${installed}\"
        COMMAND_ERROR_IS_FATAL ANY)")
endforeach()

# The changelog, in Debian's format, is kept by hand in debian/changelog. Its
# first entry is for the version in project(VERSION): a build warns where it
# is not, and the Debian build, which passes the version it packages
# (TINDLE_DEB_VERSION), stops.
set(TINDLE_CHANGELOG ${CMAKE_SOURCE_DIR}/debian/changelog)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${TINDLE_CHANGELOG})
file(STRINGS ${TINDLE_CHANGELOG} TINDLE_CHANGELOG_TOP LIMIT_COUNT 1)
if(DEFINED TINDLE_DEB_VERSION AND NOT TINDLE_DEB_VERSION STREQUAL PROJECT_VERSION)
    message(FATAL_ERROR "debian/changelog is for tindle ${TINDLE_DEB_VERSION}, project(VERSION) "
        "in CMakeLists.txt is ${PROJECT_VERSION}: add an entry for ${PROJECT_VERSION} at the "
        "top of debian/changelog (dch -v ${PROJECT_VERSION})")
endif()
if(NOT TINDLE_CHANGELOG_TOP MATCHES "^tindle \\(([^)]*)\\) "
        OR NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
    message(WARNING "debian/changelog begins \"${TINDLE_CHANGELOG_TOP}\": it needs "
        "an entry for tindle ${PROJECT_VERSION} at the top")
endif()
# A native package's changelog is changelog.gz; -n leaves the name and time
# out, so that two builds give the same bytes.
execute_process(COMMAND gzip -9n -c ${TINDLE_CHANGELOG}
    OUTPUT_FILE ${CMAKE_BINARY_DIR}/changelog.gz COMMAND_ERROR_IS_FATAL ANY)
install(FILES ${CMAKE_BINARY_DIR}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${CMAKE_SOURCE_DIR}/debian/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
