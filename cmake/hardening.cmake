# Debian's hardening flags for every target: what dpkg-buildflags gives with
# all its hardening features on (DEB_BUILD_MAINT_OPTIONS=hardening=+all), less
# what is not hardening (-g, -O2, the file prefix maps, -Wdate-time): the
# build type keeps its own optimisation and debugging flags. Where
# dpkg-buildflags is missing, Debian 12's list stands in. Position-independent
# executables are the compiler's default there, so no flag asks for them.
find_program(TINDLE_DPKG_BUILDFLAGS dpkg-buildflags)
set(TINDLE_HARDENING_COMPILE -fstack-protector-strong -Wformat -Werror=format-security
    -D_FORTIFY_SOURCE=2)
set(TINDLE_HARDENING_LINK -Wl,-z,relro -Wl,-z,now)
if(TINDLE_DPKG_BUILDFLAGS)
    set(TINDLE_HARDENING_COMPILE "")
    set(TINDLE_HARDENING_LINK "")
    foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
        execute_process(
            COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                ${TINDLE_DPKG_BUILDFLAGS} --get ${kind}
            OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
        separate_arguments(flags UNIX_COMMAND "${flags}")
        if(kind STREQUAL LDFLAGS)
            list(FILTER flags INCLUDE REGEX "^-Wl,-z,")
            list(APPEND TINDLE_HARDENING_LINK ${flags})
        else()
            list(FILTER flags INCLUDE REGEX
                "^(-fstack-protector|-fstack-clash-protection|-fcf-protection|-D_FORTIFY_SOURCE=|-U_FORTIFY_SOURCE|-Wformat|-Werror=format-security|-mbranch-protection=)")
            list(APPEND TINDLE_HARDENING_COMPILE ${flags})
        endif()
    endforeach()
    list(REMOVE_DUPLICATES TINDLE_HARDENING_COMPILE)
endif()
# _FORTIFY_SOURCE works only in an optimised build and warns in any other.
foreach(flag IN LISTS TINDLE_HARDENING_COMPILE)
    if(flag MATCHES "_FORTIFY_SOURCE")
        add_compile_options($<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:${flag}>)
    else()
        add_compile_options(${flag})
    endif()
endforeach()
add_link_options(${TINDLE_HARDENING_LINK})
list(JOIN TINDLE_HARDENING_COMPILE " " compile)
list(JOIN TINDLE_HARDENING_LINK " " link)
message(STATUS "Hardening: ${compile} ${link}")
