// echo: options are arguments made only of '-' and 'n', met before the first
// option that holds an 'n'; that one turns off the line end.
#include "builtins/builtins.h"

int is_space(char c)
{
    return ox_isspace(static_cast<unsigned char>(c));
}

// 1 when str is text; 0 when it is an option, after which *check is 1 if str
// holds an 'n'.
int check_argument(const char *str, int *check)
{
    if (!ox_contain_only_str(str, "-n"))
        return 1;
    if (ox_strnstr(str, "n", ox_strlen(str)) != nullptr)
        *check = 1;
    return 0;
}

// 0, or 1 after its message when the output refused the bytes.
int echo(int fd, char **strs)
{
    t_out out;
    int check = 0;
    ox_out_init(&out, fd);
    for (size_t i = 0; strs[i] != nullptr; ++i) {
        const char *rest = strs[i];
        while (is_space(*rest))
            ++rest;
        if (check == 1 || check_argument(rest, &check) == 1) {
            ox_put_str(&out, rest);
            // Written even when the next argument turns out to be an option.
            if (strs[i + 1] != nullptr)
                ox_put(&out, " ", 1);
        }
    }
    if (check == 0)
        ox_put(&out, "\n", 1);
    return ox_out_end(&out, "echo");
}
