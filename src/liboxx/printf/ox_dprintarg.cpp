/*
 * Prints one conversion: the letter decides which type is taken from the caller's argument list
 * and which helper prints it, and the helper's result is returned.
 */
#include "liboxx/liboxx.h"

int ox_dprintarg(t_ox_out *out, int arg, va_list *args)
{
    switch (arg) {
    case 'c':
        // A char passed through an ellipsis is promoted to int, so va_arg must ask for int.
        return ox_putchar_fd_p(out, static_cast<char>(va_arg(*args, int)));
    case 's':
        return ox_putstr_fd_p(out, va_arg(*args, char *));
    case 'S':
        return ox_dprintstrtab(out, va_arg(*args, char **));
    case 'p':
        return ox_dprintptr(out, va_arg(*args, void *));
    case 'd':
    case 'i':
        return ox_dprintl_base(out, va_arg(*args, int), "0123456789");
    case 'u':
        return ox_dprintul(out, va_arg(*args, unsigned int));
    case 'x':
        return ox_dprintx(out, va_arg(*args, unsigned int));
    case 'X':
        return ox_dprint_upperx(out, va_arg(*args, unsigned int));
    // Takes nothing from the list, so the next conversion still finds its own argument.
    case '%':
        return ox_putchar_fd_p(out, '%');
    // An unknown letter prints nothing and leaves the argument list where it was.
    default:
        return 0;
    }
}
