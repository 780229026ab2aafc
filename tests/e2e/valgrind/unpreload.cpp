// Preloaded into the shell when the end-to-end runner starts it under
// valgrind, to give it the start it has without valgrind:
// - valgrind puts its own libraries in front of LD_PRELOAD; taking the entry
//   away before main leaves the shell the environment the case gave it, so
//   that `env`, `export` and the programs it starts show no more;
// - valgrind 3.19 leaves a second descriptor of its log file open (and
//   inheritable) at 3; the runner starts the shell with 0, 1 and 2 only, so
//   whatever else is open here is valgrind's, and goes (valgrind keeps
//   writing its log through a descriptor the shell cannot see).
// Valgrind's launcher loads this library too, before the entry names
// valgrind's own: nothing is done there, or the shell would never load it.
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace
{

[[gnu::constructor]] void drop_valgrind_traces()
{
    const char *preload = std::getenv("LD_PRELOAD");
    if (preload == nullptr || std::strstr(preload, "/vgpreload_") == nullptr)
        return;
    unsetenv("LD_PRELOAD");
    close_range(3, ~0U, 0);
}

} // namespace
