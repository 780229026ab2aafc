/*
 * Turns an error number into fixed English text by indexing a constant table with the number
 * itself. The position of an entry is therefore its meaning: an entry inserted or dropped in the
 * middle would shift the text of every number after it, and the numbers in the margin would not
 * stop that. The numbering is the one Linux uses on its common architectures, where 2 is ENOENT
 * and 11 is EAGAIN. The two unassigned numbers, 41 and 58, keep a null entry as a placeholder so
 * that later ones stay in step. The lookup reads constant data only, with no allocation, lock or
 * locale.
 */
#include "liboxx/liboxx.h"

namespace
{

// The system's own words for each error number, kept here so that they can be
// written from a signal handler or a child between fork and exec, where the
// library's routine may not be called.
const char *const kReasons[] = {
    "Success",                                           // 0
    "Operation not permitted",                           // 1
    "No such file or directory",                         // 2
    "No such process",                                   // 3
    "Interrupted system call",                           // 4
    "Input/output error",                                // 5
    "No such device or address",                         // 6
    "Argument list too long",                            // 7
    "Exec format error",                                 // 8
    "Bad file descriptor",                               // 9
    "No child processes",                                // 10
    "Resource temporarily unavailable",                  // 11
    "Cannot allocate memory",                            // 12
    "Permission denied",                                 // 13
    "Bad address",                                       // 14
    "Block device required",                             // 15
    "Device or resource busy",                           // 16
    "File exists",                                       // 17
    "Invalid cross-device link",                         // 18
    "No such device",                                    // 19
    "Not a directory",                                   // 20
    "Is a directory",                                    // 21
    "Invalid argument",                                  // 22
    "Too many open files in system",                     // 23
    "Too many open files",                               // 24
    "Inappropriate ioctl for device",                    // 25
    "Text file busy",                                    // 26
    "File too large",                                    // 27
    "No space left on device",                           // 28
    "Illegal seek",                                      // 29
    "Read-only file system",                             // 30
    "Too many links",                                    // 31
    "Broken pipe",                                       // 32
    "Numerical argument out of domain",                  // 33
    "Numerical result out of range",                     // 34
    "Resource deadlock avoided",                         // 35
    "File name too long",                                // 36
    "No locks available",                                // 37
    "Function not implemented",                          // 38
    "Directory not empty",                               // 39
    "Too many levels of symbolic links",                 // 40
    nullptr,                                             // 41
    "No message of desired type",                        // 42
    "Identifier removed",                                // 43
    "Channel number out of range",                       // 44
    "Level 2 not synchronized",                          // 45
    "Level 3 halted",                                    // 46
    "Level 3 reset",                                     // 47
    "Link number out of range",                          // 48
    "Protocol driver not attached",                      // 49
    "No CSI structure available",                        // 50
    "Level 2 halted",                                    // 51
    "Invalid exchange",                                  // 52
    "Invalid request descriptor",                        // 53
    "Exchange full",                                     // 54
    "No anode",                                          // 55
    "Invalid request code",                              // 56
    "Invalid slot",                                      // 57
    nullptr,                                             // 58
    "Bad font file format",                              // 59
    "Device not a stream",                               // 60
    "No data available",                                 // 61
    "Timer expired",                                     // 62
    "Out of streams resources",                          // 63
    "Machine is not on the network",                     // 64
    "Package not installed",                             // 65
    "Object is remote",                                  // 66
    "Link has been severed",                             // 67
    "Advertise error",                                   // 68
    "Srmount error",                                     // 69
    "Communication error on send",                       // 70
    "Protocol error",                                    // 71
    "Multihop attempted",                                // 72
    "RFS specific error",                                // 73
    "Bad message",                                       // 74
    "Value too large for defined data type",             // 75
    "Name not unique on network",                        // 76
    "File descriptor in bad state",                      // 77
    "Remote address changed",                            // 78
    "Can not access a needed shared library",            // 79
    "Accessing a corrupted shared library",              // 80
    ".lib section in a.out corrupted",                   // 81
    "Attempting to link in too many shared libraries",   // 82
    "Cannot exec a shared library directly",             // 83
    "Invalid or incomplete multibyte or wide character", // 84
    "Interrupted system call should be restarted",       // 85
    "Streams pipe error",                                // 86
    "Too many users",                                    // 87
    "Socket operation on non-socket",                    // 88
    "Destination address required",                      // 89
    "Message too long",                                  // 90
    "Protocol wrong type for socket",                    // 91
    "Protocol not available",                            // 92
    "Protocol not supported",                            // 93
    "Socket type not supported",                         // 94
    "Operation not supported",                           // 95
    "Protocol family not supported",                     // 96
    "Address family not supported by protocol",          // 97
    "Address already in use",                            // 98
    "Cannot assign requested address",                   // 99
    "Network is down",                                   // 100
    "Network is unreachable",                            // 101
    "Network dropped connection on reset",               // 102
    "Software caused connection abort",                  // 103
    "Connection reset by peer",                          // 104
    "No buffer space available",                         // 105
    "Transport endpoint is already connected",           // 106
    "Transport endpoint is not connected",               // 107
    "Cannot send after transport endpoint shutdown",     // 108
    "Too many references: cannot splice",                // 109
    "Connection timed out",                              // 110
    "Connection refused",                                // 111
    "Host is down",                                      // 112
    "No route to host",                                  // 113
    "Operation already in progress",                     // 114
    "Operation now in progress",                         // 115
    "Stale file handle",                                 // 116
    "Structure needs cleaning",                          // 117
    "Not a XENIX named type file",                       // 118
    "No XENIX semaphores available",                     // 119
    "Is a named type file",                              // 120
    "Remote I/O error",                                  // 121
    "Disk quota exceeded",                               // 122
    "No medium found",                                   // 123
    "Wrong medium type",                                 // 124
    "Operation canceled",                                // 125
    "Required key not available",                        // 126
    "Key has expired",                                   // 127
    "Key has been revoked",                              // 128
    "Key was rejected by service",                       // 129
    "Owner died",                                        // 130
    "State not recoverable",                             // 131
    "Operation not possible due to RF-kill",             // 132
    "Memory page has hardware error",                    // 133
};

} // namespace

// Expects errno's own positive form: ENOENT passed as 2 gives "No such file or directory", while
// -2, the form a raw kernel result takes, gives "Unknown error". Zero is a valid index and gives
// "Success", so a caller must know that a call failed before it asks for the reason. The result is
// never null, so it can go straight to a routine that measures or prints a string. errno itself is
// neither read nor changed here, which lets a caller pass a saved value after other calls have
// overwritten it.
const char *ox_strerror(int errnum)
{
    // The count is worked out by the compiler from the table, so an entry added at the end widens
    // the accepted range without another edit. The last entry is 133, which makes count 134. The
    // cast to int matters for the comparison below: sizeof yields an unsigned size_t, and
    // comparing errnum with that would convert a negative number to a huge positive one. With both
    // sides signed, the test reads as it is written.
    constexpr int count = static_cast<int>(sizeof kReasons / sizeof kReasons[0]);
    // The order of the three tests is needed: the table is read only once both bounds have held,
    // because || stops at the first true operand. 133 passes and finds its text, 134 fails the
    // upper bound, and -1 fails the lower one. 41 is within bounds but finds a null entry, which
    // the last test turns into the same answer as a number out of range. A new gap in the table
    // needs only a nullptr entry to be covered here as well.
    if (errnum < 0 || errnum >= count || kReasons[errnum] == nullptr)
        return "Unknown error";
    // The text is a string literal, which lives as long as the program: the caller must neither
    // free it nor write to it. As no buffer is shared between calls, a pointer kept from one call
    // still holds the same words after the next, and a handler that interrupts this routine cannot
    // disturb its result.
    return kReasons[errnum];
}
