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
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION shells)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# dpkg-shlibdeps finds what the binary links dynamically: Readline and its
# terminal library when their archives were missing, else only the C and C++
# runtimes.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The maintainer scripts list the shell in /etc/shells and take it out again.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${CMAKE_SOURCE_DIR}/cmake/debian/postinst ${CMAKE_SOURCE_DIR}/cmake/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
