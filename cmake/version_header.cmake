# tindle_version_header(DIR VERSION) writes DIR/tindle_version.h, in which
# TINDLE_VERSION is VERSION as a string literal ("0.1"). The file is written
# only when its text changes, so a configure rebuilds nothing by itself.
function(tindle_version_header dir version)
    file(CONFIGURE OUTPUT ${dir}/tindle_version.h @ONLY CONTENT [=[
// Written by CMake from project(VERSION) in CMakeLists.txt; edit it there.
#ifndef TINDLE_VERSION_H
#define TINDLE_VERSION_H

#define TINDLE_VERSION "@version@"

#endif
]=])
endfunction()
