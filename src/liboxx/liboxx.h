// liboxx: the shell's only string, memory, list and output routines.
// Every output routine makes one write() per call (or per full buffer of
// kOxOutSize bytes), has every byte on the descriptor before it returns
// (through short writes and interruptions, up to the first real error), and
// keeps no state between calls: the buffer is on the caller's stack, and
// nothing but write() is called, so the routines are safe in a signal
// handler and in a child between vfork and exec. Results do not depend on
// what write() did.
#pragma once

#include <cstdarg>
#include <cstddef>

struct s_list {
    void *content;
    s_list *next;
};
typedef s_list t_list;

// libox
int ox_isdigit(int c);
int ox_isalnum(int c);
int ox_isspace(int c);
size_t ox_strlen(const char *s);
size_t ox_strnlen(const char *s, size_t n);
char *ox_strchr(const char *s, int c);
int ox_strcmp(const char *s1, const char *s2);
int ox_strncmp(const char *s1, const char *s2, size_t n);
char *ox_strnstr(const char *big, const char *little, size_t len);
int ox_atoi(const char *nptr);
void *ox_memset(void *s, int c, size_t n);
void *ox_memcpy(void *dst, const void *src, size_t n);
void *ox_memmove(void *dst, const void *src, size_t n);
int ox_memcmp(const void *s1, const void *s2, size_t n);
void *ox_memchr(const void *s, int c, size_t n);
void ox_bzero(void *s, size_t n);
void *ox_calloc(size_t nmemb, size_t size);
char *ox_strdup(const char *s);
char *ox_substr(const char *s, unsigned int start, size_t len);
char *ox_strjoin(const char *s1, const char *s2);
char *ox_itoa(int n);
char **ox_split(const char *s, char c);
void *ox_cancel(void **tab, size_t len);
// Writes n bytes of s to fd: the count written, n unless a write failed
// (errno says why).
size_t ox_write_all(int fd, const char *s, size_t n);
void ox_putchar_fd(char c, int fd);
void ox_putstr_fd(const char *s, int fd);
void ox_putendl_fd(const char *s, int fd);
int ox_lstsize(t_list *lst);
void ox_lstdelone(t_list *lst, void (*del)(void *));
void ox_lstclear(t_list **lst, void (*del)(void *));

// extra
int ox_is_in(const char *str, char c);
int ox_contain_only(const char *str, char c);
int ox_contain_only_str(const char *str, const char *to_find);
char *ox_strndup(const char *src, size_t n);
char *ox_strfjoin(char *s1, char *s2);   // releases both operands on success
char *ox_strmerger(size_t arg_len, ...); // arg_len const char * operands
void ox_freer_tab(char **tab);
void ox_freer_tab_ultimate(size_t len, ...); // len char ** tables
void ox_freer_ultimate(size_t len, ...);     // len pointers
// Makes room for need bytes in the heap buffer *buf of *cap bytes, len of
// them in use: a buffer of the next doubling of *cap that holds need, with
// the len bytes moved over. 0, or 1 when memory runs out (*buf is kept).
int ox_reserve(char **buf, size_t len, size_t *cap, size_t need);
// The number spelled by the decimal digits at the start of s, or limit + 1
// when it is larger (limit below ULLONG_MAX / 10); *end is set past the
// digits (at s when there are none).
unsigned long long ox_digits(const char *s, unsigned long long limit, const char **end);
// The UTF-8 character at s: its length, 1 to 4, with its code point in
// *code. 0 when s starts none (a stray or missing continuation byte, an
// overlong form, a surrogate, past U+10FFFF) or at the terminator.
size_t ox_utf8_char(const char *s, unsigned *code);
// The system's text for an error number; safe in a signal handler or a child.
const char *ox_strerror(int errnum);

// The buffered writer: bytes for fd gathered in the caller's buffer and
// written in as few calls as they allow, each whole through short writes
// and interruptions. The first refused write is kept (its errno), and
// nothing is written after it. printf's engine gathers a message in one on
// its own stack; its helpers add to it, and take the argument list by
// address so that every conversion consumes from the caller's list.
constexpr size_t kOxOutSize = 4096;
struct s_ox_out;
// How a writer of its own writes n bytes out (the sink's, which must not
// block); it records a failure in out's error.
typedef void t_ox_write(s_ox_out *out, const char *s, size_t n);
struct s_ox_out {
    int fd;
    size_t len;
    int error; // errno of the write that failed: nothing more is written
    size_t cap;
    char *buf;
    t_ox_write *write; // null: ox_write_all to fd
};
typedef s_ox_out t_ox_out;
void ox_out_start(t_ox_out *out, int fd, char *buf, size_t cap);
// The writer's one policy: adds n bytes, writing out a full buffer first; a
// piece as large as the buffer goes out by itself.
void ox_out_add(t_ox_out *out, const char *s, size_t n);
// Writes out what is gathered.
void ox_out_flush(t_ox_out *out);
// Writes n bytes out at once, past the buffer: through out's own writer, or
// to its descriptor. Nothing after the first failure.
void ox_out_write(t_ox_out *out, const char *s, size_t n);
int ox_printf(const char *format, ...);
int ox_eprintf(const char *format, ...);
int ox_dprintf(int fd, const char *format, ...);
int ox_vdprintf(int fd, const char *format, va_list va);
int ox_skipflag(const char *str);
int ox_isarg(int c);
int ox_dprintflag(t_ox_out *out, const char *flag, va_list *va);
int ox_dprintarg(t_ox_out *out, int arg, va_list *args);
int ox_putchar_fd_p(t_ox_out *out, char c);
int ox_putstr_fd_p(t_ox_out *out, const char *str);
int ox_dprintl_base(t_ox_out *out, long long n, const char *base);
int ox_dprintul_base(t_ox_out *out, unsigned long long n, const char *base);
int ox_dprintul(t_ox_out *out, unsigned long long n);
int ox_dprintx(t_ox_out *out, unsigned int n);
int ox_dprint_upperx(t_ox_out *out, unsigned int n);
int ox_dprintptr(t_ox_out *out, void *ptr);
int ox_dprintstrtab(t_ox_out *out, char **tab);
