// Linked into every executable of the sanitizer build. The test runners start
// the shell with an environment of their own, so ASAN_OPTIONS and the like
// would not reach it; these defaults travel with the binary instead (the
// variables, when set, still add to them). A report ends the process at once
// with a status no test expects, so that even a check that ignores the error
// output sees it.
extern "C" {

const char *__asan_default_options()
{
    return "detect_leaks=1:halt_on_error=1:abort_on_error=0:exitcode=86"
           ":detect_stack_use_after_return=1:strict_string_checks=1";
}

const char *__lsan_default_options()
{
    return "exitcode=86";
}

const char *__ubsan_default_options()
{
    return "halt_on_error=1:abort_on_error=0:print_stacktrace=1:exitcode=86";
}
}
