# Registers the end-to-end tests each time ctest reads its tests, so that a case added to a file
# of tests/e2e/cases shows without a build: every test the runner lists (`e2e_tests
# --e2e-list`), with the label e2e and its own (slow, needs-PROGRAM), and, with TINDLE_VALGRIND,
# a twin `valgrind.NAME` labelled valgrind for every test valgrind can run.
# Set by the including file: E2E_BINARY, E2E_WORKDIR, E2E_VALGRIND.
if(NOT EXISTS "${E2E_BINARY}")
    add_test(e2e_tests_NOT_BUILT e2e_tests_NOT_BUILT)
    return()
endif()
execute_process(COMMAND "${E2E_BINARY}" --e2e-list INPUT_FILE /dev/null
    OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE status TIMEOUT 60)
if(NOT status EQUAL 0)
    message(WARNING "${E2E_BINARY} --e2e-list: ${status}\n${errors}")
    add_test(e2e_tests_CANNOT_LIST "${E2E_BINARY}" --e2e-list)
    return()
endif()
string(REPLACE "\n" ";" lines "${listing}")
foreach(line IN LISTS lines)
    # NAME|LABEL,LABEL|yes, or |no: WHY for a test valgrind cannot run.
    if(NOT line MATCHES "^([^|]+)\\|([^|]*)\\|(yes|no)")
        continue()
    endif()
    set(name "${CMAKE_MATCH_1}")
    string(REPLACE "," ";" labels "${CMAKE_MATCH_2}")
    set(valgrind "${CMAKE_MATCH_3}")
    add_test("${name}" "${E2E_BINARY}" "--gtest_filter=${name}" --gtest_also_run_disabled_tests)
    set_tests_properties("${name}" PROPERTIES WORKING_DIRECTORY "${E2E_WORKDIR}"
        SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]" TIMEOUT 120 LABELS "e2e;${labels}")
    if(E2E_VALGRIND AND valgrind STREQUAL "yes")
        add_test("valgrind.${name}" "${E2E_BINARY}" "--gtest_filter=${name}"
            --gtest_also_run_disabled_tests)
        set_tests_properties("valgrind.${name}" PROPERTIES WORKING_DIRECTORY "${E2E_WORKDIR}"
            SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]" TIMEOUT 1200
            LABELS "valgrind;${labels}" ENVIRONMENT TINDLE_E2E_VALGRIND=1)
    endif()
endforeach()
