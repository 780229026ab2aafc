/*
 * Runs one line through the shell's own handler and judges the outcome against a second, slower
 * computation built on line_ref. run_line drives the handler, copies what it built into a Result,
 * then lets words_match check the words and documents_end predict the standard input offset.
 * Descriptor 0 is shared state: install_stdin must have succeeded first, and rewind_stdin must
 * come before each further run_line, because offsets are compared as counted from the start of the
 * file.
 */
#include "stage_walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "cmds.h"
#include "env.h"
#include "line.h"
#include "line_reference.h"
#include "reader.h"
#include "shell.h"

namespace walk
{
namespace
{

// A fixed environment, with values that hold quotes, blanks, operators and
// references of their own. Writable because init_env takes char **.
char g_home[] = "HOME=/home/fuzz";
char g_path[] = "PATH=/usr/bin:/bin";
char g_user[] = "USER=fuzz";
char g_empty[] = "EMPTY=";
char g_blanks[] = "BLANKS=  a  b  ";
char g_quotes[] = "QUOTES=\"'\"";
char g_single[] = "SINGLE='";
char g_ops[] = "OPS=| > < >> <<";
char g_ref[] = "REF=$USER$?";
char g_equals[] = "A=b=c";
char *g_env[] = {g_home,   g_path, g_user, g_empty,  g_blanks, g_quotes,
                 g_single, g_ops,  g_ref,  g_equals, nullptr};

int kind(int fd)
{
    return fd > 2 ? kOpen : fd;
}

// Descriptors up to 2, negative ones included, count as good, so a command without a descriptor of
// its own adds nothing to bad_fds.
int is_bad(int fd)
{
    if (fd <= 2)
        return 0;
    const int flags = fcntl(fd, F_GETFD);
    return flags == -1 || (flags & FD_CLOEXEC) == 0;
}

// A word that names no operand: only blanks and operator characters.
bool no_operand(const std::string &word)
{
    // An empty word also counts as no operand, while a quoted ">" does not, because its quotes are
    // outside the set.
    return word.find_first_not_of("| <>") == std::string::npos;
}

std::vector<std::string> words(const std::string &text)
{
    return line_ref::split_quoted(text.c_str(), ' ');
}

} // namespace

std::string first_line(const uint8_t *data, size_t size)
{
    std::string line;
    for (size_t i = 0; i < size && data[i] != '\n' && data[i] != '\0'; i++)
        line += data[i] == '/' ? '.' : static_cast<char>(data[i]);
    return line;
}

namespace
{

bool shortcut_differs(const std::string &line)
{
    if (ox_str_is_empty(line.c_str()) || line_ref::quote_state(line, line.size()) != 0 ||
        !ox_is_normal(line.c_str()))
        return false;
    // The result is heap memory released here; a null one is reported as a difference.
    char *passed = ox_spacing_passes(line.c_str());
    const bool differs = passed == nullptr || line != passed;
    free(passed);
    return differs;
}

} // namespace

Result run_line(const std::string &line)
{
    Result result{};
    result.bad_shortcut = shortcut_differs(line);
    t_data data = {init_env(g_env), kPreviousStatus, nullptr};
    if (data.env == nullptr || ox_gen_exit_code_var(&data) != 0)
        std::abort();
    // The handler blanks a group's parentheses in place.
    std::vector<char> text(line.begin(), line.end());
    // The handler takes a C string it may write to, so the copy needs its own terminator.
    text.push_back('\0');

    t_line run;
    result.verdict = ox_line_prepare(&data, text.data(), &run);
    result.exit_code = data.exit_code;
    result.group = run.group != 0;
    if (result.verdict == kLineReady) {
        for (const t_list *node = *run.cmds; node != nullptr; node = node->next) {
            const t_cmd *cmd = static_cast<const t_cmd *>(node->content);
            Cmd one{kind(cmd->fd_in), kind(cmd->fd_out), {}};
            for (size_t i = 0; cmd->args != nullptr && cmd->args[i] != nullptr; i++)
                one.args.emplace_back(cmd->args[i]);
            result.cmds.push_back(one);
            result.bad_fds += is_bad(cmd->fd_in) + is_bad(cmd->fd_out);
        }
        // Compares against text as the handler left it, so a group's blanked parentheses do not
        // turn up as words.
        result.bad_cut = !words_match(text.data(), result.cmds);
    }
    ox_line_release(&run);
    ox_input_sync();
    // A zero seek from the current position only reports the offset; it follows the sync so that
    // read-ahead is not counted as consumed.
    result.stdin_offset = lseek(0, 0, SEEK_CUR);
    const off_t documents = result.verdict == kLineEndShell ? 0 : documents_end(text.data());
    result.bad_documents = result.stdin_offset != documents;

    ox_lstclear(data.env, env_del);
    free(data.env);
    free(data.exit_code_str);
    return result;
}

bool words_match(const std::string &line, const std::vector<Cmd> &cmds)
{
    const std::string clean = line_ref::normalizer(line.c_str());
    const std::string rest =
        line_ref::cut_redirections(line_ref::cut_redirections(clean, '>'), '<');
    const std::vector<std::string> segments = line_ref::split_quoted(rest.c_str(), '|');
    if (segments.size() != cmds.size())
        return false;
    for (size_t i = 0; i < segments.size(); i++) {
        const std::vector<std::string> want = words(segments[i]);
        const std::vector<std::string> &got = cmds[i].args;
        if (want.size() != got.size())
            return false;
        for (size_t j = 0; j < want.size(); j++) {
            // Words holding '$' are only counted, not compared: the expected text would depend on
            // expansion. For 'a b' the comparison is with a b.
            if (want[j].find('$') == std::string::npos &&
                line_ref::quote_remover(want[j]) != got[j])
                return false;
        }
    }
    return true;
}

off_t documents_end(const std::string &line)
{
    const std::string clean = line_ref::normalizer(line.c_str());
    std::vector<std::string> all = words(clean);
    // The input stage, and a drop after it, see the line as the output stage
    // cut it, unless the output stage rejected the line.
    bool output_rejects = false;
    // In "cat > > f" the first ">" is followed by another operator, so the line counts as rejected
    // and keeps its output redirections below.
    for (size_t i = 0; i < all.size(); i++)
        output_rejects |= all[i][0] == '>' && (i + 1 == all.size() || no_operand(all[i + 1]));
    if (!output_rejects)
        all = words(line_ref::cut_redirections(clean, '>'));
    const std::string input = kStdinText;
    size_t at = 0;
    // Writing the bound as i + 1 avoids unsigned wraparound on an empty list and skips a "<<" that
    // comes last.
    for (size_t i = 0; i + 1 < all.size(); i++) {
        if (all[i] != "<<" || no_operand(all[i + 1]))
            continue;
        const std::string &stop = all[++i];
        // For "<< EOF", "line one" moves at to 9 and the delimiter line moves it to 13. A second
        // "<< END" carries on from there and stops at 33. A delimiter that never matches takes at
        // to 37, the end, leaving later documents nothing.
        while (at < input.size()) {
            const size_t end = input.find('\n', at);
            const std::string read = input.substr(at, end == std::string::npos ? end : end - at);
            at = end == std::string::npos ? input.size() : end + 1;
            if (read == stop)
                break;
        }
    }
    return static_cast<off_t>(at);
}

int install_stdin()
{
    const int fd = memfd_create("fuzz-stdin", MFD_CLOEXEC);
    const ssize_t len = sizeof kStdinText - 1;

    if (fd == -1)
        return -1;
    // dup2 does not carry close-on-exec over to descriptor 0, so standard input survives an exec
    // although fd itself would not.
    if (write(fd, kStdinText, len) != len || dup2(fd, 0) == -1) {
        close(fd);
        return -1;
    }
    close(fd);
    // Writing left the offset at the end, and the duplicate shares that offset.
    rewind_stdin();
    return 0;
}

void rewind_stdin()
{
    lseek(0, 0, SEEK_SET);
}

std::vector<int> open_fds(int lo, int hi)
{
    std::vector<int> fds;
    for (int fd = lo; fd <= hi; fd++) {
        if (fcntl(fd, F_GETFD) != -1)
            fds.push_back(fd);
    }
    return fds;
}

void empty_dir(const char *dir)
{
    DIR *d = opendir(dir);
    if (d == nullptr)
        return;
    // Names from readdir are relative to dir, so removal goes through its descriptor and does not
    // depend on the working directory.
    const int at = dirfd(d);
    while (const dirent *entry = readdir(d)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            unlinkat(at, entry->d_name, 0);
    }
    closedir(d);
}

} // namespace walk
