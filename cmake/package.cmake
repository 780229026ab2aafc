# `make package` (cpack in the build directory): a Debian package of the shell,
# its manual page and its copyright notice, installed under /usr.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tindle)
set(CPACK_PACKAGE_CONTACT "tindle maintainers <maintainers@users.noreply.c-seed-d4db87c8.example>"
    CACHE STRING "The package's maintainer, as Name <address>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "small interactive command shell")
# No double quotes in it: CPack writes them into its configuration unescaped.
set(CPACK_PACKAGE_DESCRIPTION
    "tindle shows the working directory as its prompt, reads lines with GNU
Readline and runs pipelines of built-ins and programs, with single and double
quotes, $NAME and $? expansion and the redirections <, <<, > and >>. Seven
commands are built in: echo, pwd, env, export, unset, cd and exit.")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX ${TINDLE_PACKAGE_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION shells)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# dpkg-shlibdeps finds what the binaries link dynamically: the shell the C
# library, its Readline module Readline, whose package brings the terminal
# library.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The maintainer scripts list the shell in /etc/shells and take it out again.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${CMAKE_SOURCE_DIR}/cmake/debian/postinst ${CMAKE_SOURCE_DIR}/cmake/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# The compiler's name and version (.comment) is of no use in an installed
# binary, and Debian's own builds take it out (dh_strip): so here, after the
# strip when there is one (cpack, cmake --install --strip).
foreach(installed ${CMAKE_INSTALL_BINDIR}/tindle ${TINDLE_MODULE_DIR}/readline.so)
    install(CODE "execute_process(COMMAND ${CMAKE_OBJCOPY} --remove-section=.comment
        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${installed}\"
        COMMAND_ERROR_IS_FATAL ANY)")
endforeach()

# The changelog, in Debian's format, is kept by hand in cmake/debian/changelog;
# its first entry is for the version in project(VERSION), which check_package.sh
# (make test) holds it to. A native package names it changelog.gz.
set(TINDLE_CHANGELOG ${CMAKE_SOURCE_DIR}/cmake/debian/changelog)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${TINDLE_CHANGELOG})
file(STRINGS ${TINDLE_CHANGELOG} TINDLE_CHANGELOG_TOP LIMIT_COUNT 1)
if(NOT TINDLE_CHANGELOG_TOP MATCHES "^tindle \\(([^)]*)\\) "
        OR NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
    message(WARNING "cmake/debian/changelog begins \"${TINDLE_CHANGELOG_TOP}\": it needs "
        "an entry for tindle ${PROJECT_VERSION} at the top")
endif()
execute_process(COMMAND gzip -9n -c ${TINDLE_CHANGELOG}
    OUTPUT_FILE ${CMAKE_BINARY_DIR}/changelog.gz COMMAND_ERROR_IS_FATAL ANY)
install(FILES ${CMAKE_BINARY_DIR}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

# What lintian reports and has to stay, each with its reason. Only the
# package holds it: cmake --install leaves it out.
install(FILES ${CMAKE_SOURCE_DIR}/cmake/debian/lintian-overrides
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME tindle
    COMPONENT debian EXCLUDE_FROM_ALL)
set(CPACK_COMPONENTS_ALL Unspecified debian)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
include(CPack)
