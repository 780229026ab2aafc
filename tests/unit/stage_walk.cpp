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
#include "redir.h"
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

int is_bad(int fd)
{
    if (fd <= 2)
        return 0;
    const int flags = fcntl(fd, F_GETFD);
    return flags == -1 || (flags & FD_CLOEXEC) == 0;
}

std::vector<std::string> words(const char *line)
{
    std::vector<std::string> out;
    char **tab = ox_split_quoted(line, ' ');
    if (tab == nullptr)
        std::abort();
    for (size_t i = 0; tab[i] != nullptr; i++)
        out.emplace_back(tab[i]);
    ox_freer_tab(tab);
    return out;
}

// The words of line once the redirections that begin with op are cut out.
std::vector<std::string> without(const std::vector<std::string> &all, char op)
{
    std::vector<std::string> out;
    for (size_t i = 0; i < all.size(); i++) {
        if (all[i][0] == op && i + 1 < all.size())
            i++;
        else
            out.push_back(all[i]);
    }
    return out;
}

void close_line_fds(int infile, int outfile)
{
    if (outfile > 2)
        close(outfile);
    if (infile > 2)
        close(infile);
}

// The stages of the line handler in its order; the line's objects are
// released on every path, as it releases them.
Stop run_stages(t_data *data, const char *line, Result *result)
{
    // The line handler's rules: 2 for a rejected line, 1 for a document that
    // could not be had.
    if (ox_syntatic_verif(data, line) != 0) {
        data->exit_code = 2;
        return Stop::kSyntax;
    }
    char *line_clean = ox_normalizer(line);
    if (line_clean == nullptr)
        return Stop::kSpacing;
    const std::vector<std::string> cut_out = without(words(line_clean), '>');
    const int outfile = ox_outfile(data, line_clean);
    if (outfile == kRejected) {
        data->exit_code = 2;
        free(line_clean);
        return Stop::kOutput;
    }
    result->bad_cut |= words(line_clean) != cut_out;
    const std::vector<std::string> cut_in = without(cut_out, '<');
    const int infile = ox_infile(data, line_clean);
    if (infile == kRejected || infile == kDocFailed) {
        data->exit_code = infile == kRejected ? 2 : 1;
        close_line_fds(0, outfile);
        free(line_clean);
        return Stop::kInput;
    }
    result->bad_cut |= words(line_clean) != cut_in;
    if (ox_gen_exit_code_var(data) != 0) {
        close_line_fds(infile, outfile);
        free(line_clean);
        return Stop::kStatus;
    }
    t_list **cmds = ox_parse_cmds(data, line_clean, infile, outfile);
    if (cmds == nullptr) {
        close_line_fds(infile, outfile);
        free(line_clean);
        return Stop::kBuild;
    }
    for (const t_list *node = *cmds; node != nullptr; node = node->next) {
        const t_cmd *cmd = static_cast<const t_cmd *>(node->content);
        Cmd one{kind(cmd->fd_in), kind(cmd->fd_out), {}};
        for (size_t i = 0; cmd->args != nullptr && cmd->args[i] != nullptr; i++)
            one.args.emplace_back(cmd->args[i]);
        result->cmds.push_back(one);
        result->bad_fds += is_bad(cmd->fd_in) + is_bad(cmd->fd_out);
    }
    ox_lstclear(cmds, ox_cmddel);
    free(cmds);
    free(line_clean);
    return Stop::kBuilt;
}

} // namespace

std::string first_line(const uint8_t *data, size_t size)
{
    std::string line;
    for (size_t i = 0; i < size && data[i] != '\n' && data[i] != '\0'; i++)
        line += data[i] == '/' ? '.' : static_cast<char>(data[i]);
    return line;
}

Result run_line(const std::string &line)
{
    Result result{Stop::kBuilt, 0, {}, 0, false};
    t_data data = {init_env(g_env), kPreviousStatus, nullptr};

    if (data.env == nullptr || ox_gen_exit_code_var(&data) != 0)
        std::abort();
    result.stop = run_stages(&data, line.c_str(), &result);
    result.exit_code = data.exit_code;
    ox_lstclear(data.env, env_del);
    free(data.env);
    free(data.exit_code_str);
    return result;
}

int install_stdin()
{
    const int fd = memfd_create("fuzz-stdin", MFD_CLOEXEC);
    const ssize_t len = sizeof kStdinText - 1;

    if (fd == -1)
        return -1;
    if (write(fd, kStdinText, len) != len || dup2(fd, 0) == -1) {
        close(fd);
        return -1;
    }
    close(fd);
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
    const int at = dirfd(d);
    while (const dirent *entry = readdir(d)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            unlinkat(at, entry->d_name, 0);
    }
    closedir(d);
}

} // namespace walk
