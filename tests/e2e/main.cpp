// The end-to-end tests: the C++ tests, and the cases of tests/e2e/cases registered as tests of
// their own. Besides GoogleTest's flags:
//   --e2e-list                      every test with its ctest labels (discover.cmake reads it)
//   --e2e-compare=SHELL [FILE...]   run the case files under SHELL (dash, bash) and list, per
//                                   case, whether it matches and how it does not
#include "cases.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iostream>
#include <string>
#include <vector>

int main(int argc, char **argv)
{
    const char *const compare = "--e2e-compare=";
    if (argc > 1 && std::strncmp(argv[1], compare, std::strlen(compare)) == 0) {
        const std::vector<std::string> files(argv + 2, argv + argc);
        return e2e::compare(TINDLE_E2E_CASES, files, argv[1] + std::strlen(compare), std::cout);
    }
    const bool list = argc > 1 && std::strcmp(argv[1], "--e2e-list") == 0;
    testing::InitGoogleTest(&argc, argv);
    e2e::register_cases(TINDLE_E2E_CASES);
    if (list) {
        e2e::list_tests(std::cout);
        return 0;
    }
    return RUN_ALL_TESTS();
}
