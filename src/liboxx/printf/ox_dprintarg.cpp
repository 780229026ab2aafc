#include "liboxx/liboxx.h"

int ox_dprintarg(int fd, int arg, va_list *args)
{
    switch (arg) {
    case 'c':
        return ox_putchar_fd_p(fd, static_cast<char>(va_arg(*args, int)));
    case 's':
        return ox_putstr_fd_p(fd, va_arg(*args, char *));
    case 'S':
        return ox_dprintstrtab(fd, va_arg(*args, char **));
    case 'p':
        return ox_dprintptr(fd, va_arg(*args, void *));
    case 'd':
    case 'i':
        return ox_dprintl_base(fd, va_arg(*args, int), "0123456789");
    case 'u':
        return ox_dprintul(fd, va_arg(*args, unsigned int));
    case 'x':
        return ox_dprintx(fd, va_arg(*args, unsigned int));
    case 'X':
        return ox_dprint_upperx(fd, va_arg(*args, unsigned int));
    case '%':
        return ox_putchar_fd_p(fd, '%');
    default:
        return 0;
    }
}
