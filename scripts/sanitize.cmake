# The sanitizer build: `make test` configures build-asan/ with
# -DCMAKE_PROJECT_INCLUDE=scripts/sanitize.cmake. Every target is compiled and
# linked with AddressSanitizer (LeakSanitizer included) and
# UndefinedBehaviorSanitizer; any report is fatal.
set(TINDLE_SANITIZE -fsanitize=address,undefined -fno-omit-frame-pointer
    -fno-sanitize-recover=all)
add_compile_options(${TINDLE_SANITIZE})
add_link_options(${TINDLE_SANITIZE})
# -O1 builds in two thirds of the time of -O2 and keeps the reports' lines
# close to the source; NDEBUG stays unset.
set(CMAKE_CXX_FLAGS_RELWITHDEBINFO "-O1 -g")

# The sanitizers' default options, in every executable made from here on.
add_library(tindle_sanitizer_options OBJECT ${CMAKE_CURRENT_LIST_DIR}/sanitizer_options.cpp)
link_libraries(tindle_sanitizer_options)
