/*
 * Turns `.test.sh` files into shell tests that can be run. Lines gather in a draft, which is
 * decoded and checked when its case ends and becomes a TextCase. From that, `row` builds what the
 * harness runs, for one way of feeding standard input and one shell. `register_cases` makes a
 * gtest test of each case and way, while `compare` runs cases under another shell and weighs the
 * result against their notes. Registration has to come before `list_tests`, which looks up the
 * labels it stored.
 */
#include "cases.h"
#include "harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <sstream>
#include <sys/resource.h>
#include <unistd.h>

namespace e2e
{

namespace
{

namespace fs = std::filesystem;

// ---- Reading a file ----

struct ParseError {
    // Counted from 1 within the case file; read_cases puts it in its message as `path:line: why`.
    int line;
    std::string why;
};

// compare() takes at most as many bytes as s has, so an s shorter than the prefix is unequal and
// needs no length check.
bool starts_with(const std::string &s, const char *prefix)
{
    return s.compare(0, std::strlen(prefix), prefix) == 0;
}

std::string trim(const std::string &s)
{
    // Only blanks are trimmed, tabs stay. A text of nothing but blanks has no first byte to keep
    // and is answered before the subtraction below.
    const auto b = s.find_first_not_of(' ');
    if (b == std::string::npos)
        return "";
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// Words split at blanks; '...' and "..." keep what they hold as it is, blanks included.
std::vector<std::string> words(const std::string &s, int line)
{
    std::vector<std::string> out;
    std::string word;
    // Kept apart from word.empty() so that a quoted empty word counts: `a '' b` gives three words,
    // the middle one empty.
    bool in_word = false;
    for (std::size_t i = 0; i < s.size(); i++) {
        const char ch = s[i];
        if (ch == ' ') {
            if (in_word)
                out.push_back(word);
            word.clear();
            in_word = false;
            continue;
        }
        in_word = true;
        if (ch == '\'' || ch == '"') {
            // A quoted part joins what touches it, so `a'b c'd` is the single word `ab cd`. The
            // other kind of quote is an ordinary byte inside, and a backslash has no meaning here.
            const std::size_t close = s.find(ch, i + 1);
            if (close == std::string::npos)
                throw ParseError{line, std::string("unclosed ") + ch};
            word += s.substr(i + 1, close - i - 1);
            i = close;
            continue;
        }
        word += ch;
    }
    if (in_word)
        out.push_back(word);
    return out;
}

int number(const std::string &s, int line)
{
    char *end = nullptr;
    const long v = std::strtol(s.c_str(), &end, 10);
    // strtol stops at the first byte it cannot use, so `12x` leaves end on the x and is refused.
    // An empty text needs its own test, because end then already stands on the terminator.
    if (s.empty() || *end != '\0')
        throw ParseError{line, "not a number: \"" + s + "\""};
    return static_cast<int>(v);
}

// `\n \t \r \e \0 \\ \xHH` stand for their bytes; `\c` ends the text there, and with it the
// line end that would follow.
std::string unescape(const std::string &s, int line)
{
    std::string r;
    // One pass from the left, where each escape consumes its bytes: a doubled backslash followed
    // by n gives a backslash and an n, not a line end.
    for (std::size_t i = 0; i < s.size(); i++) {
        if (s[i] != '\\') {
            r += s[i];
            continue;
        }
        if (i + 1 >= s.size())
            throw ParseError{line, "a \\ at the end of a text"};
        const char e = s[++i];
        switch (e) {
        case 'n':
            r += '\n';
            break;
        case 't':
            r += '\t';
            break;
        case 'r':
            r += '\r';
            break;
        case 'e':
            r += '\x1b';
            break;
        case '0':
            // Appended as a char, so the string keeps the zero byte and grows by one. No further
            // digits are taken: `\012` is a zero byte, then `12`.
            r += '\0';
            break;
        case '\\':
            r += '\\';
            break;
        case 'c':
            // Everything after it is dropped. A block is one text, so there the lines that follow
            // are lost as well.
            return r;
        case 'x': {
            // Here i stands on the x. For `\x41` the digits at i + 1 and i + 2 give 0x41, an A;
            // moving i by 2 puts it on the last digit, and the loop steps past that.
            if (i + 2 >= s.size() || !std::isxdigit(static_cast<unsigned char>(s[i + 1])) ||
                !std::isxdigit(static_cast<unsigned char>(s[i + 2])))
                throw ParseError{line, "\\x needs two hexadecimal digits"};
            r += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
            i += 2;
            break;
        }
        default:
            throw ParseError{line, std::string("unknown escape \\") + e};
        }
    }
    return r;
}

int signal_number(const std::string &name, int line)
{
    // Names are written without SIG and in upper case; a signal absent from this table cannot be
    // used in `## ignored:`.
    static const std::map<std::string, int> signals = {
        {"HUP", SIGHUP},   {"INT", SIGINT},   {"QUIT", SIGQUIT}, {"PIPE", SIGPIPE},
        {"TERM", SIGTERM}, {"CHLD", SIGCHLD}, {"USR1", SIGUSR1}, {"USR2", SIGUSR2},
        {"ALRM", SIGALRM}, {"XFSZ", SIGXFSZ}, {"TSTP", SIGTSTP}, {"TTOU", SIGTTOU},
        {"TTIN", SIGTTIN}};
    const auto it = signals.find(name);
    if (it == signals.end())
        throw ParseError{line, "unknown signal " + name};
    return it->second;
}

// The words `## stdin:` accepts. row() gives each its meaning, so a new way has to be added in
// both places.
const std::set<std::string> kWays = {"file", "pipe", "packets", "seqpacket", "trickle", "pieces"};

// The test name a case's name gives: letters and digits, every other run of bytes one '_'.
std::string make_id(const std::string &name)
{
    std::string id;
    for (const char ch : name) {
        if (std::isalnum(static_cast<unsigned char>(ch)))
            id += ch;
        else if (!id.empty() && id.back() != '_')
            id += '_';
    }
    while (!id.empty() && id.back() == '_')
        id.pop_back();
    // A name with no letter or digit at all would leave the test nameless.
    return id.empty() ? "case" : id;
}

// A case as it is being read: the texts stay raw until its end, when `## escapes` (which may
// come anywhere in it) is known.
struct Draft {
    TextCase tc;
    bool escapes = false;
    bool expects = false; // says at least one thing it expects
    // Every script line with its line end, still undecoded.
    std::string script;
    // Raw texts, in the order they came: where each goes (a note's: to tc.notes[note]).
    enum class To { out, err, file, after, fifo, note };
    struct Text {
        To to;
        std::string name, raw;
        // Kept with the raw text because decoding happens at the end of the case, when an escape
        // error must still point to the line it came from.
        int line;
        // An index, not a pointer: tc.notes grows as notes are read, and growth may move its
        // elements.
        std::size_t note = 0;
    };
    std::vector<Text> texts;
    // Each raw text is paired with its line, for the same late decoding.
    std::vector<std::pair<std::string, int>> env, args, absent;
    std::pair<std::string, int> argv0 = {"", 0};
};

// The text of a one-line form: the rest after the colon and a line end, or nothing at all;
// with "-n", without the line end.
std::string one_line(const std::string &value, bool no_line_end)
{
    // `## stdout: hi` expects "hi" and a line end, `## stdout-n: hi` expects "hi" alone, and `##
    // stdout:` expects no output rather than an empty line.
    if (value.empty() || no_line_end)
        return value;
    return value + "\n";
}

// The key a note's field is known by, as mismatches() names it: "stdout", "after f".
std::string field_key(const Noted &n)
{
    return n.field == "after" || n.field == "absent" ? n.field + " " + n.name : n.field;
}

// A note says one thing for each shell, and only what differs from the case's own expectation.
void check_notes(const TextCase &tc)
{
    // Runs once the names and texts are decoded and the case's own expectations are in tc.c, since
    // the notes are compared with those.
    std::map<std::string, const Noted *> first;         // the shell's first line
    std::map<std::string, bool> says;                   // the shell's note gives a field
    std::set<std::pair<std::string, std::string>> said; // shell, and a field or file it gave
    for (const Noted &n : tc.notes) {
        const std::string key = field_key(n);
        for (const std::string &shell : n.shells) {
            // emplace leaves an existing entry alone, so `at` is the shell's first note, and
            // `fresh` is false from its second note on.
            const auto [at, fresh] = first.emplace(shell, &n);
            if (!fresh && at->second->kind != n.kind)
                throw ParseError{n.line, shell + " is noted " + at->second->kind + " on line " +
                                             std::to_string(at->second->line) + " and " + n.kind +
                                             " here"};
            // after and absent share the key `file NAME`, so one shell cannot be noted both to
            // leave a file with some content and to leave none.
            const std::string which = n.field == "after" || n.field == "absent"
                                          ? "file " + n.name
                                          : (n.field == "why" ? "why" : n.field);
            if (!said.insert({shell, which}).second)
                throw ParseError{n.line, shell + "'s " + which + " is noted twice"};
            // Once true it stays true; a shell with nothing but a why keeps false and is refused
            // at the end.
            says[shell] = says[shell] || n.field != "why";
        }
        // A why matches none of the branches and leaves this false, as it has no expectation to
        // repeat.
        bool same = false;
        if (n.field == "stdout")
            same = n.text == tc.c.out;
        else if (n.field == "stderr")
            same = n.text == tc.c.err;
        else if (n.field == "status")
            same = std::stoi(n.text) == tc.c.status;
        else if (n.field == "after")
            same = tc.c.after.count(n.name) != 0 && tc.c.after.at(n.name) == n.text;
        else if (n.field == "absent")
            same = std::find(tc.c.absent.begin(), tc.c.absent.end(), n.name) != tc.c.absent.end();
        const bool file = n.field == "after" || n.field == "absent";
        // The case itself must list the file under after or absent, otherwise there is nothing for
        // the shell to differ from.
        if (file && tc.c.after.count(n.name) == 0 &&
            std::find(tc.c.absent.begin(), tc.c.absent.end(), n.name) == tc.c.absent.end())
            throw ParseError{n.line, "the case expects nothing of " + n.name +
                                         ": a note says only how an expectation differs"};
        if (same)
            throw ParseError{n.line, "the note's " + key +
                                         " is what the case expects already: note only what "
                                         "differs"};
    }
    // A reason alone says nothing that can be tested; the error points to the first note that
    // names the shell.
    for (const auto &[shell, gives] : says)
        if (!gives)
            throw ParseError{first[shell]->line, "the note for " + shell + " gives no field"};
}

// Closes a draft: decodes its raw texts into the TextCase, checks the notes, gives the case its
// test id and appends it. Whatever is wrong throws before the append, so `cases` holds only
// finished ones.
void finish(Draft &d, std::vector<TextCase> &cases, std::map<std::string, int> &ids)
{
    TextCase &tc = d.tc;
    if (!d.expects)
        throw ParseError{tc.line, "the case says nothing it expects (give it a ## status:)"};
    // The choice is made here and not while reading, because `## escapes` may stand below the
    // texts it applies to. File names are decoded too.
    auto text = [&](const std::string &raw, int line) {
        return d.escapes ? unescape(raw, line) : raw;
    };
    // Script lines keep no numbers of their own, so a bad escape anywhere in the script is
    // reported at the line after the case's name.
    tc.c.script = text(d.script, tc.line + 1);
    for (const auto &t : d.texts) {
        const std::string name = text(t.name, t.line);
        const std::string content = text(t.raw, t.line);
        switch (t.to) {
        case Draft::To::out:
            // The texts are applied in file order, so a second `## stdout:` replaces the first;
            // for files this holds per name.
            tc.c.out = content;
            break;
        case Draft::To::err:
            tc.c.err = content;
            break;
        case Draft::To::file:
            tc.c.before[name] = content;
            break;
        case Draft::To::after:
            tc.c.after[name] = content;
            break;
        case Draft::To::fifo:
            tc.c.opt.fifos[name] = content;
            break;
        case Draft::To::note:
            // note() left both fields empty; the index finds the note that this text completes.
            tc.notes[t.note].name = name;
            tc.notes[t.note].text = content;
            break;
        }
    }
    for (const auto &[e, line] : d.env)
        tc.c.env.push_back(text(e, line));
    for (const auto &[a, line] : d.args)
        tc.c.opt.args.push_back(text(a, line));
    for (const auto &[a, line] : d.absent)
        tc.c.absent.push_back(text(a, line));
    // Has to follow the loops above: before them, the noted texts and the case's after and absent
    // entries are not filled in.
    check_notes(tc);
    if (d.argv0.second != 0)
        tc.c.opt.argv0 = text(d.argv0.first, d.argv0.second);
    std::string id = make_id(tc.name);
    // The first case with an id keeps it plain and the second gets `_2`: `a b` and `a-b` in one
    // file become `a_b` and `a_b_2`.
    const int seen = ++ids[id];
    if (seen > 1)
        id += "_" + std::to_string(seen);
    tc.id = id;
    tc.c.name = tc.name;
    cases.push_back(tc);
}

// A `## ` line split at its colon: "after-n f: x" is the key "after-n", the name "f" and the
// value "x".
struct Split {
    std::string key, name, value;
    // Tells `## stdout` from `## stdout:`, which both leave the value empty.
    bool colon;
};

Split split(const std::string &body, int line)
{
    Split l;
    // The first colon splits, so a value may hold more of them: `env: PATH=/a:/b` has the value
    // `PATH=/a:/b`. A file name cannot contain one.
    const std::size_t colon = body.find(':');
    l.colon = colon != std::string::npos;
    l.key = l.colon ? body.substr(0, colon) : body;
    if (l.colon) {
        l.value = body.substr(colon + 1);
        // Just one blank belongs to the form; with two after the colon, the second is part of the
        // value.
        if (!l.value.empty() && l.value[0] == ' ')
            l.value.erase(0, 1);
    }
    // The key ends at the first blank and the rest is the name, inner blanks included: `file a b:
    // x` names the file `a b`.
    const std::size_t space = l.key.find(' ');
    if (space != std::string::npos) {
        l.name = trim(l.key.substr(space + 1));
        l.key = l.key.substr(0, space);
        if (l.name.empty())
            throw ParseError{line, "no file name after " + l.key};
    }
    return l;
}

const char *const kKinds[] = {"OK", "N-I", "BUG"};

bool is_note(const std::string &body)
{
    // The blank after the kind is required, so `OKAY` is not taken for `OK`, and note() can count
    // on finding it.
    for (const char *kind : kKinds)
        if (starts_with(body, kind) && body.size() > std::strlen(kind) &&
            body[std::strlen(kind)] == ' ')
            return true;
    return false;
}

// A line of a note: `KIND SHELL[/SHELL...] FIELD: TEXT`, or a block's opening, `KIND SHELLS
// STDOUT:`. Its texts wait in d.texts for the case's end, as the case's own do.
void note(Draft &d, const std::string &body, int line, Draft::Text **block)
{
    // For `OK dash/bash after f: x` the blanks are at 2 and 12, so the shells are the 9 bytes from
    // 3, and what follows 12 is split like any other line.
    const std::size_t after_kind = body.find(' ');
    const std::size_t after_shells = body.find(' ', after_kind + 1);
    if (after_shells == std::string::npos)
        throw ParseError{line, "a note is ## KIND SHELL[/SHELL...] FIELD: TEXT"};
    Noted n;
    n.kind = body.substr(0, after_kind);
    n.line = line;
    std::istringstream shells(body.substr(after_kind + 1, after_shells - after_kind - 1));
    for (std::string shell; std::getline(shells, shell, '/');) {
        // A leading or doubled `/` gives an empty name. tindle is refused because the case's own
        // expectations already speak for it.
        if (shell.empty() || shell == "tindle")
            throw ParseError{line, "a note names other shells, split by /"};
        n.shells.push_back(shell);
    }
    const Split l = split(body.substr(after_shells + 1), line);
    const std::string &key = l.key;
    if (!l.colon)
        throw ParseError{line, "## " + n.kind + " ... " + key + " needs a ':'"};
    const bool no_line_end = key == "stdout-n" || key == "stderr-n" || key == "after-n";
    const std::string base = no_line_end ? key.substr(0, key.size() - 2) : key;
    const bool named = base == "after" || key == "AFTER";
    // Fails both ways: a noted file without a name, and a name on a field that takes none, as in
    // `stdout f: x`.
    if (named != !l.name.empty())
        throw ParseError{line, named ? "a noted " + key + " needs a file name"
                                     : "a note cannot give " + key + " " + l.name};
    std::vector<std::pair<std::string, std::string>> texts; // name, raw text
    if (base == "stdout" || base == "stderr" || base == "after") {
        n.field = base;
        texts.emplace_back(l.name, one_line(l.value, no_line_end));
    } else if (key == "STDOUT" || key == "STDERR" || key == "AFTER") {
        if (!l.value.empty())
            throw ParseError{line,
                             "## " + n.kind + " ... " + key + ": opens a block, ended by ## END"};
        n.field = key == "STDOUT" ? "stdout" : key == "STDERR" ? "stderr" : "after";
        // Starts empty; parse() appends the block's lines to it.
        texts.emplace_back(l.name, "");
    } else if (key == "status") {
        // Called for its error only. The note keeps the text, which check_notes() and as_noted()
        // convert again.
        number(l.value, line);
        n.field = key;
        texts.emplace_back("", l.value);
    } else if (key == "why") {
        n.field = key;
        texts.emplace_back("", l.value);
    } else if (key == "absent") {
        n.field = key;
        // The file names travel as the texts' names, with no content, and so become one note each
        // below.
        for (const auto &w : words(l.value, line))
            texts.emplace_back(w, "");
        if (texts.empty())
            throw ParseError{line, "a noted absent names no file"};
    } else {
        throw ParseError{line, "a note cannot give " + key};
    }
    // A line of absent files is a note for each.
    for (const auto &[name, raw] : texts) {
        // The note goes in before its text, so that size() - 1 is its index.
        d.tc.notes.push_back(n);
        d.texts.push_back({Draft::To::note, name, raw, line, d.tc.notes.size() - 1});
    }
    // A block's key makes exactly one text, so the last is the one to fill.
    if (key == "STDOUT" || key == "STDERR" || key == "AFTER")
        *block = &d.texts.back();
}

// One `## ` line of a case, outside a block. A block's opening returns where its lines go.
void directive(Draft &d, const std::string &body, int line, Draft::Text **block)
{
    // Notes come first, because split() would take `OK dash stdout: x` for the key `OK` with the
    // name `dash stdout`.
    if (is_note(body)) {
        note(d, body, line, block);
        return;
    }
    const Split l = split(body, line);
    const bool colon_seen = l.colon;
    std::string key = l.key;
    const std::string &name = l.name;
    const std::string &value = l.value;
    // The keys that name a file: "file NAME", "after-n NAME", "FIFO NAME".
    const bool named = key == "file" || key == "file-n" || key == "after" || key == "after-n" ||
                       key == "fifo" || key == "fifo-n" || key == "FILE" || key == "AFTER" ||
                       key == "FIFO";
    // The two must agree: `file: x` lacks its name, and `stdout f: x` has one that means nothing.
    if (named != !name.empty())
        throw ParseError{line, named ? "## " + key + " needs a file name" : "unknown ## " + key};
    TextCase &tc = d.tc;
    auto needs_colon = [&] {
        if (!colon_seen)
            throw ParseError{line, "## " + key + " needs a ':'"};
    };
    auto to_of = [](const std::string &k) {
        if (k == "stdout" || k == "STDOUT")
            return Draft::To::out;
        if (k == "stderr" || k == "STDERR")
            return Draft::To::err;
        if (k == "file" || k == "FILE")
            return Draft::To::file;
        if (k == "after" || k == "AFTER")
            return Draft::To::after;
        // What is left for the callers below, who pass no other key than the five kinds of text.
        return Draft::To::fifo;
    };
    std::string base = key;
    // Stripped from whatever key ends in it, but the later branches compare `key`, not `base`, so
    // `status-n` is still refused as unknown.
    const bool no_line_end = key.size() > 2 && key.compare(key.size() - 2, 2, "-n") == 0;
    if (no_line_end)
        base = key.substr(0, key.size() - 2);
    if (base == "stdout" || base == "stderr" || base == "file" || base == "after" ||
        base == "fifo") {
        needs_colon();
        d.texts.push_back({to_of(base), name, one_line(value, no_line_end), line});
        // file and fifo only prepare the directory. A case that has nothing else expects nothing,
        // and finish() refuses it.
        d.expects = d.expects || base == "stdout" || base == "stderr" || base == "after";
    } else if (key == "STDOUT" || key == "STDERR" || key == "FILE" || key == "AFTER" ||
               key == "FIFO") {
        needs_colon();
        if (!value.empty())
            throw ParseError{line, "## " + key + ": opens a block, ended by ## END"};
        // The caller gets a pointer into d.texts, which the next push_back may invalidate. It
        // holds because parse() calls no directive until the block has ended.
        d.texts.push_back({to_of(key), name, "", line});
        *block = &d.texts.back();
        d.expects = d.expects || key == "STDOUT" || key == "STDERR" || key == "AFTER";
    } else if (key == "status") {
        needs_colon();
        tc.c.status = number(value, line);
        d.expects = true;
    } else if (key == "absent") {
        needs_colon();
        // The line goes with each word, so quoted names with blanks work and a bad escape is still
        // located.
        for (const auto &w : words(value, line))
            d.absent.emplace_back(w, line);
        d.expects = true;
    } else if (key == "env") {
        needs_colon();
        d.env.emplace_back(value, line);
    } else if (key == "clear-env") {
        // A bare switch, like dir-marks and escapes: no colon is asked for.
        tc.c.opt.clear_env = true;
    } else if (key == "args") {
        needs_colon();
        for (const auto &w : words(value, line))
            d.args.emplace_back(w, line);
    } else if (key == "argv0") {
        needs_colon();
        d.argv0 = {value, line};
    } else if (key == "binary") {
        needs_colon();
        if (value != "variant")
            throw ParseError{line, "## binary: variant is the only other build"};
        tc.shell = TextCase::Shell::variant;
    } else if (key == "via") {
        needs_colon();
        if (value != "sh")
            throw ParseError{line, "## via: sh is the only launcher"};
        tc.shell = TextCase::Shell::sh;
        // /bin/sh runs the script, and row() puts the path of the shell under test in $TINDLE for
        // the script to start.
        tc.shell_vars.push_back("TINDLE");
    } else if (key == "shell-var") {
        needs_colon();
        tc.shell_vars.push_back(value);
    } else if (key == "stdin") {
        needs_colon();
        // Assigned, not added: the line replaces the ways the case had, including those of an
        // earlier `## stdin:`. Each way becomes a run of its own.
        tc.ways = words(value, line);
        for (const auto &w : tc.ways)
            if (kWays.count(w) == 0)
                throw ParseError{line, "unknown standard input " + w};
        if (tc.ways.empty())
            throw ParseError{line, "## stdin: names no input"};
    } else if (key == "chunks") {
        needs_colon();
        // Used in place of the sizes row() would choose for the way, and ignored when the way is
        // `file`.
        for (const auto &w : words(value, line))
            tc.chunks.push_back(static_cast<std::size_t>(number(w, line)));
    } else if (key == "chunk-pause-ms") {
        needs_colon();
        tc.chunk_pause_ms = number(value, line);
    } else if (key == "timeout-ms") {
        needs_colon();
        tc.c.opt.timeout_ms = number(value, line);
    } else if (key == "limit") {
        needs_colon();
        const auto w = words(value, line);
        if (w.size() != 2 || (w[0] != "nofile" && w[0] != "fsize"))
            throw ParseError{line, "## limit: nofile N or fsize N"};
        // `limit: nofile 16` becomes RLIMIT_NOFILE with 16. Several lines add up, and a case with
        // any limit is not run under valgrind.
        tc.c.opt.limits.emplace_back(w[0] == "nofile" ? RLIMIT_NOFILE : RLIMIT_FSIZE,
                                     static_cast<rlim_t>(number(w[1], line)));
    } else if (key == "closed") {
        needs_colon();
        for (const auto &w : words(value, line))
            tc.c.opt.closed.push_back(number(w, line));
    } else if (key == "ignored") {
        needs_colon();
        for (const auto &w : words(value, line))
            tc.c.opt.ignored.push_back(signal_number(w, line));
    } else if (key == "preload") {
        needs_colon();
        if (value != "fail-fork")
            throw ParseError{line, "## preload: fail-fork is the only library"};
        tc.preload = value;
    } else if (key == "dir-marks") {
        tc.c.dir_marks = true;
    } else if (key == "escapes") {
        d.escapes = true;
    } else if (key == "label") {
        needs_colon();
        // `no-valgrind` is not an ordinary label: it keeps the case from valgrind and is taken out
        // of the list that is printed.
        for (const auto &w : words(value, line))
            tc.labels.push_back(w);
    } else if (key == "needs") {
        needs_colon();
        // A program missing from PATH makes the test skip rather than fail; each one also appears
        // as a `needs-NAME` label.
        for (const auto &w : words(value, line))
            tc.needs.push_back(w);
    } else {
        throw ParseError{line, "unknown ## " + key};
    }
}

// Reads the file once. In each case the phase goes from head to script to tail and never back; the
// next `#### ` line, or the end of the file, closes the case. The first error ends the whole
// reading.
std::vector<TextCase> parse(const std::string &path, const std::string &content)
{
    std::vector<TextCase> cases;
    std::map<std::string, int> ids;
    std::optional<Draft> d;
    enum class Phase { head, script, tail } phase = Phase::head;
    // Where block lines go while a block is open; null outside one.
    Draft::Text *block = nullptr;
    int block_line = 0;
    std::istringstream in(content);
    std::string text;
    int n = 0;
    while (std::getline(in, text)) {
        n++;
        // Tested before everything else, so lines that look like `#### ` or `## ` are plain text
        // inside a block.
        if (block != nullptr) {
            if (text == "## END")
                block = nullptr;
            else
                block->raw += text + "\n";
            continue;
        }
        if (starts_with(text, "#### ")) {
            if (d)
                finish(*d, cases, ids);
            // Replaces the draft just finished. No block can be open at this point, so no pointer
            // into the old texts is left.
            d.emplace();
            d->tc.file = path;
            d->tc.line = n;
            d->tc.name = text.substr(5);
            phase = Phase::head;
            continue;
        }
        if (!d) {
            if (text.empty() || text[0] == '#')
                continue;
            throw ParseError{n, "a line before the first case (#### NAME)"};
        }
        if (starts_with(text, "## ")) {
            if (text == "## END")
                throw ParseError{n, "## END without a block"};
            // The script ends at the first ## line after it, and at the first expectation or
            // note.
            const bool expected_before = d->expects;
            // Compared after the call to see whether the line was an expectation or a note. `##
            // env:` above the script changes neither and leaves the phase at head, so the script
            // may follow; `## status:` above it closes the script.
            const std::size_t notes_before = d->tc.notes.size();
            directive(*d, text.substr(3), n, &block);
            if (phase == Phase::script || d->expects != expected_before ||
                d->tc.notes.size() != notes_before)
                phase = Phase::tail;
            // Set for each directive, but read only when a block is still open at the end of the
            // file, and then it is the line that opened it.
            block_line = n;
            continue;
        }
        switch (phase) {
        case Phase::head:
            // Any line without the `## ` form starts the script, an empty one or a `#!` line
            // included.
            phase = Phase::script;
            [[fallthrough]];
        case Phase::script:
            // The line end is added even when the file's last line has none.
            d->script += text + "\n";
            break;
        case Phase::tail:
            // Empty lines and comments may separate cases; anything else would be a piece of
            // script that never runs, so it is an error.
            if (!text.empty() && text[0] != '#')
                throw ParseError{n, "a line after the case's ## lines: the script ends at the "
                                    "first of them"};
            break;
        }
    }
    if (block != nullptr)
        throw ParseError{block_line, "a block without its ## END"};
    if (d)
        finish(*d, cases, ids);
    return cases;
}

// ---- Running ----

// Where a program of that name is on the test's own PATH ("" when nowhere).
std::string on_path(const std::string &program)
{
    // A name with a slash is a path and is not searched for, as in a shell.
    if (program.find('/') != std::string::npos)
        return access(program.c_str(), X_OK) == 0 ? program : "";
    const char *path = std::getenv("PATH");
    std::istringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        // An empty entry in PATH stands for the current directory.
        const std::string found = (dir.empty() ? "." : dir) + "/" + program;
        if (access(found.c_str(), X_OK) == 0)
            return found;
    }
    return "";
}

bool valgrind_asked()
{
    const char *v = std::getenv("TINDLE_E2E_VALGRIND");
    // Only the exact value 1 turns it on; 0, `yes` or an empty value do not.
    return v != nullptr && std::strcmp(v, "1") == 0;
}

// The shell to run the cases under instead of tindle: TINDLE_E2E_SHELL ("" for tindle).
std::string other_shell()
{
    const char *s = std::getenv("TINDLE_E2E_SHELL");
    // Gives "" also when the variable names a program that is not found. CaseTest reads the
    // variable itself to tell the two apart.
    return s == nullptr || *s == '\0' ? "" : on_path(s);
}

// Why valgrind cannot run a case ("" when it can).
std::string valgrind_cannot(const TextCase &tc)
{
    // The first reason that applies is the one reported, both in the skip message and in the list
    // of tests.
    if (!tc.c.opt.limits.empty())
        return "a limit";
    if (!tc.c.opt.closed.empty())
        return "a standard descriptor closed";
    if (!tc.preload.empty())
        return "a preload of its own";
    if (std::find(tc.labels.begin(), tc.labels.end(), "no-valgrind") != tc.labels.end())
        return "its label";
    return "";
}

// One case on one way of feeding standard input. The body first settles whether the case can run
// here, then has row() build the run and check() judge it.
class CaseTest : public testing::Test
{
  public:
    CaseTest(const TextCase *tc, std::string way) : tc_(tc), way_(std::move(way)) {}
    void TestBody() override
    {
        // Adds the case's file and line to each failure reported while it lives, so a failure
        // leads to the `.test.sh` file and not only to this code.
        const testing::ScopedTrace where(tc_->file.c_str(), tc_->line,
                                         "case \"" + tc_->name + "\" on " + way_);
        for (const auto &program : tc_->needs)
            if (on_path(program).empty())
                GTEST_SKIP() << "needs " << program << " on PATH";
        if (valgrind_asked() && !tc_->under_valgrind())
            GTEST_SKIP() << "not under valgrind: " << valgrind_cannot(*tc_);
        const char *asked = std::getenv("TINDLE_E2E_SHELL");
        const std::string shell = other_shell();
        // Fails instead of falling back to tindle, which would pass without having tried the shell
        // asked for.
        if (asked != nullptr && *asked != '\0' && shell.empty())
            GTEST_FAIL() << "TINDLE_E2E_SHELL=" << asked << ": no such program on PATH";
        // No other shell has a counterpart to that build, so there would be nothing to compare.
        if (!shell.empty() && tc_->shell == TextCase::Shell::variant)
            GTEST_SKIP() << "tindle's variant build";
        check(row(*tc_, way_, shell));
    }

  private:
    // Not owned: it points into registered(), whose elements outlive the tests.
    const TextCase *tc_;
    std::string way_;
};

// The cases registered, kept for the tests' lifetime.
std::deque<TextCase> &registered()
{
    // A deque because push_back leaves its elements where they are; in a vector, growth would
    // invalidate the pointers the registered tests hold.
    static std::deque<TextCase> cases;
    return cases;
}

struct Listed {
    std::vector<std::string> labels;
    std::string no_valgrind = {}; // why it has no twin under valgrind ("" when it has one)
};

std::map<std::string, Listed> &listed()
{
    // Keyed by `suite.test`, as list_tests() builds the name from gtest. A test registered without
    // an entry here is listed without labels.
    static std::map<std::string, Listed> names;
    return names;
}

struct Mark {
    std::string pattern;
    std::vector<std::string> labels;
    std::string why;
};

std::vector<Mark> &marks()
{
    // Built at first use, so a Labelled constructed during static initialisation finds it ready,
    // in whatever order the source files are initialised.
    static std::vector<Mark> m;
    return m;
}

// Matches the whole of s, not a part of it. `*` first tries to stand for nothing, then takes one
// byte and tries again: for `a*c` and `abc`, `c` fails on `bc`, the star takes the b, and `c`
// matches.
bool glob(const char *p, const char *s)
{
    if (*p == '\0')
        return *s == '\0';
    if (*p == '*')
        return glob(p + 1, s) || (*s != '\0' && glob(p, s + 1));
    return *s != '\0' && (*p == '?' || *p == *s) && glob(p + 1, s + 1);
}

std::string stem(const std::string &path)
{
    const std::string base = fs::path(path).filename().string();
    // Cut at the first dot, not the last: `cases/echo.test.sh` gives the suite `echo`.
    return base.substr(0, base.find('.'));
}

std::string test_name(const TextCase &tc, const std::string &way)
{
    // A case with a single way keeps its plain id; with more, each way is told apart, as in
    // `a_b/pipe`.
    return tc.id + (tc.ways.size() > 1 ? "/" + way : "");
}

std::string read_file(const std::string &path, bool *ok)
{
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    // For an empty file it is s that is marked as failed, not f, so an empty file still counts as
    // read.
    s << f.rdbuf();
    *ok = static_cast<bool>(f);
    return s.str();
}

} // namespace

bool TextCase::under_valgrind() const
{
    return valgrind_cannot(*this).empty();
}

// All or nothing: one bad line discards every case of the file and leaves its place and reason in
// *error. On success *error is untouched, so the caller passes it in empty.
std::vector<TextCase> read_cases(const std::string &path, std::string *error)
{
    bool ok = false;
    const std::string content = read_file(path, &ok);
    if (!ok) {
        *error = path + ": cannot be read";
        return {};
    }
    try {
        return parse(path, content);
    } catch (const ParseError &e) {
        *error = path + ":" + std::to_string(e.line) + ": " + e.why;
        return {};
    }
}

std::vector<std::string> case_files(const std::string &dir)
{
    std::vector<std::string> files;
    // With an error code the iterator does not throw for a directory that cannot be opened; the
    // list is then empty.
    std::error_code ec;
    for (const auto &e : fs::directory_iterator(dir, ec)) {
        const std::string name = e.path().filename().string();
        // The ending has 8 bytes, and a file must have a name before it.
        if (name.size() > 8 && name.compare(name.size() - 8, 8, ".test.sh") == 0)
            files.push_back(e.path().string());
    }
    // A directory is read in no fixed order; sorting keeps the order of tests and reports the same
    // from run to run.
    std::sort(files.begin(), files.end());
    return files;
}

AsNoted as_noted(const TextCase &tc, const std::string &shell)
{
    // Starts from the case's own expectations and overwrites what the notes change. A shell
    // without notes gets them unaltered, with an empty kind.
    AsNoted a{tc.c, "", "", {}};
    for (const Noted &n : tc.notes) {
        if (std::find(n.shells.begin(), n.shells.end(), shell) == n.shells.end())
            continue;
        // Overwritten by each note without harm, since check_notes() has refused two kinds for one
        // shell.
        a.kind = n.kind;
        if (n.field == "why") {
            a.why = n.text;
            continue;
        }
        // Collects which expectations come from a note; compare() hands them to mismatches().
        a.fields.insert(field_key(n));
        if (n.field == "stdout") {
            a.c.out = n.text;
        } else if (n.field == "stderr") {
            a.c.err = n.text;
        } else if (n.field == "status") {
            a.c.status = std::stoi(n.text);
        } else if (n.field == "after") {
            a.c.after[n.name] = n.text;
            // A file noted to have content must leave the absent list, or the two expectations
            // would contradict each other. The absent branch does the reverse.
            a.c.absent.erase(std::remove(a.c.absent.begin(), a.c.absent.end(), n.name),
                             a.c.absent.end());
        } else if (n.field == "absent") {
            a.c.after.erase(n.name);
            a.c.absent.push_back(n.name);
        }
    }
    return a;
}

Case row(const TextCase &tc, const std::string &way, const std::string &shell)
{
    // Notes name a shell by its file name, so `/usr/bin/dash` is looked up as `dash`.
    const std::string name = fs::path(shell).filename().string();
    Case c = shell.empty() ? tc.c : as_noted(tc, name).c;
    // What the shell variables below hold: the shell under test, even when /bin/sh is the program
    // started.
    const std::string path = shell.empty() ? TINDLE_BIN : shell;
    switch (tc.shell) {
    case TextCase::Shell::tindle:
        c.opt.binary = shell;
        // Another shell is started under its bare name unless the case sets argv0 itself.
        if (!shell.empty() && c.opt.argv0.empty())
            c.opt.argv0 = name;
        break;
    case TextCase::Shell::variant:
        // Takes no account of `shell`; both callers leave variant cases out when another shell is
        // asked for.
        c.opt.binary = TINDLE_VARIANT_BIN;
        break;
    case TextCase::Shell::sh:
        c.opt.binary = "/bin/sh";
        break;
    }
    // The variables the runner sets come before the case's own.
    std::vector<std::string> env;
    for (const auto &name : tc.shell_vars)
        env.push_back(name + "=" + path);
    if (tc.preload == "fail-fork") {
        // Every fork the shell makes fails, as with a full process table (a sanitizer build
        // lets the library come first).
        env.push_back("LD_PRELOAD=" TINDLE_E2E_FAIL_FORK);
        env.push_back("ASAN_OPTIONS=verify_asan_link_order=0");
    }
    c.opt.env.insert(c.opt.env.begin(), env.begin(), env.end());
    // Every way but `file` sets this, the packet ways included; the flags below refine it.
    c.opt.stdin_pipe = way != "file";
    c.opt.packets = way == "packets";
    c.opt.seqpacket = way == "seqpacket";
    if (way == "trickle") {
        c.opt.chunks = {3, 1, 5, 3000};
        c.opt.chunk_pause_ms = 1;
    } else if (way == "pieces") {
        c.opt.chunks = {1, 7, 4096, 70000, 2};
    }
    // Comes after the way's own sizes so that the case's win. With `file` they are dropped.
    if (c.opt.stdin_pipe && !tc.chunks.empty())
        c.opt.chunks = tc.chunks;
    // A negative pause means that the case gave none; 0 is a real value and overrides the pause of
    // `trickle`.
    if (c.opt.stdin_pipe && tc.chunk_pause_ms >= 0)
        c.opt.chunk_pause_ms = tc.chunk_pause_ms;
    return c;
}

void register_cases(const std::string &dir)
{
    for (const auto &path : case_files(dir)) {
        std::string error;
        const std::vector<TextCase> cases = read_cases(path, &error);
        const std::string suite = stem(path);
        // A file that cannot be parsed becomes one failing test, so its cases do not vanish from
        // the run unnoticed.
        if (!error.empty()) {
            const std::string name = "file_cannot_be_read";
            // The factory runs later, when `error` is gone, so it holds a copy. gtest deletes the
            // object it returns.
            testing::RegisterTest(suite.c_str(), name.c_str(), nullptr, nullptr, path.c_str(), 1,
                                  [error]() -> testing::Test * {
                                      struct Broken : testing::Test {
                                          std::string why;
                                          void TestBody() override
                                          {
                                              ADD_FAILURE() << why;
                                          }
                                      };
                                      auto *t = new Broken;
                                      t->why = error;
                                      return t;
                                  });
            listed()[suite + "." + name] = {};
            continue;
        }
        for (const TextCase &read : cases) {
            // The copy has to be stored before its address is taken: `cases` ends with this turn
            // of the outer loop, long before the tests run.
            registered().push_back(read);
            const TextCase *tc = &registered().back();
            std::vector<std::string> labels = tc->labels;
            // list_tests() shows this one in its valgrind column, with the reason, instead of
            // among the labels.
            labels.erase(std::remove(labels.begin(), labels.end(), "no-valgrind"), labels.end());
            for (const auto &program : tc->needs)
                labels.push_back("needs-" + program);
            for (const std::string &way : tc->ways) {
                const std::string name = test_name(*tc, way);
                testing::RegisterTest(
                    suite.c_str(), name.c_str(), nullptr, nullptr, tc->file.c_str(), tc->line,
                    [tc, way]() -> testing::Test * { return new CaseTest(tc, way); });
                listed()[suite + "." + name] = {labels, valgrind_cannot(*tc)};
            }
        }
    }
}

Labelled::Labelled(const char *pattern, std::vector<std::string> labels, const char *why)
{
    // Only noted here; the pattern is matched when the tests are listed, so the mark may come
    // before the tests it names.
    marks().push_back({pattern, std::move(labels), why});
}

void list_tests(std::ostream &os)
{
    // Goes by what gtest has registered, not by the table, so tests written in C++ are listed too.
    // Each line reads `suite.test|label,label|yes`, or ends in `no: ` and the reason.
    const testing::UnitTest &unit = *testing::UnitTest::GetInstance();
    for (int i = 0; i < unit.total_test_suite_count(); i++) {
        const testing::TestSuite &suite = *unit.GetTestSuite(i);
        for (int j = 0; j < suite.total_test_count(); j++) {
            const std::string name = std::string(suite.name()) + "." + suite.GetTestInfo(j)->name();
            Listed l;
            if (const auto it = listed().find(name); it != listed().end())
                l = it->second;
            for (const Mark &m : marks()) {
                // All matching marks apply: their labels add up, while for no-valgrind the last
                // reason stands.
                if (!glob(m.pattern.c_str(), name.c_str()))
                    continue;
                for (const auto &label : m.labels) {
                    if (label == "no-valgrind")
                        l.no_valgrind = m.why;
                    else
                        l.labels.push_back(label);
                }
            }
            std::string labels;
            for (const auto &label : l.labels)
                labels += (labels.empty() ? "" : ",") + label;
            os << name << "|" << labels << "|"
               << (l.no_valgrind.empty() ? "yes" : "no: " + l.no_valgrind) << "\n";
        }
    }
}

// Runs the cases under `shell` and reports each one. The result is 1 when the shell is not found,
// a file cannot be read or a case breaks its note; a difference without a note is reported but
// does not change it.
int compare(const std::string &dir, const std::vector<std::string> &files, const std::string &shell,
            std::ostream &os)
{
    const std::string path = on_path(shell);
    if (path.empty()) {
        os << shell << ": no such program on PATH\n";
        return 1;
    }
    const std::string who = fs::path(path).filename().string();
    int status = 0, same = 0, as_said = 0, unnoted = 0, not_run = 0;
    int messages = 0;                // differ, with no note, in standard error alone
    std::vector<std::string> failed; // the cases not as noted
    std::vector<std::string> paths = files.empty() ? case_files(dir) : files;
    // A file may be named by its topic alone: `echo` for cases/echo.test.sh.
    for (auto &file : paths)
        if (!fs::exists(file) && fs::exists(dir + "/" + file + ".test.sh"))
            file = dir + "/" + file + ".test.sh";
    // Relies on each mismatch starting with its field and a colon: `stdout: ...` and `stderr: ...`
    // give `stdout, stderr`.
    auto fields_of = [](const std::vector<std::string> &how) {
        std::string fields;
        for (const auto &m : how)
            fields += (fields.empty() ? "" : ", ") + m.substr(0, m.find(':'));
        return fields;
    };
    for (const auto &file : paths) {
        std::string error;
        const std::vector<TextCase> cases = read_cases(file, &error);
        if (!error.empty()) {
            os << error << "\n";
            status = 1;
            // One bad file does not stop the others, but the final status remembers it.
            continue;
        }
        const std::string base = fs::path(file).filename().string();
        for (const TextCase &tc : cases) {
            const AsNoted noted = as_noted(tc, who);
            const std::string kind =
                noted.kind + (noted.why.empty() ? "" : ": " + noted.why); // "OK: why"
            for (const std::string &way : tc.ways) {
                const std::string where = base + ":" + std::to_string(tc.line) + ": " + tc.name +
                                          (tc.ways.size() > 1 ? " (on " + way + ")" : "");
                os << where << ": ";
                if (tc.shell == TextCase::Shell::variant) {
                    os << "not run (tindle's variant build)\n";
                    not_run++;
                    continue;
                }
                // The path is never empty here, so row() applies the same notes that as_noted()
                // gave above.
                const Case c = row(tc, way, path);
                const auto run = e2e::run(c.script, options_of(c));
                const std::vector<std::string> how = mismatches(c, *run, noted.fields);
                // Four outcomes, told apart by whether the shell has a note and whether the run
                // met the expectations with the notes applied. This is the only one that counts as
                // the same.
                if (noted.kind.empty() && how.empty()) {
                    os << "same\n";
                    same++;
                    continue;
                }
                if (how.empty()) {
                    // The run met the noted expectations, so it is compared again with the case's
                    // own to name the fields in which it differs.
                    os << "differs as noted in " << fields_of(mismatches(tc.c, *run)) << " ["
                       << kind << "]\n";
                    as_said++;
                    continue;
                }
                if (noted.kind.empty()) {
                    os << "differs in " << fields_of(how) << "\n";
                    unnoted++;
                    // True only when standard error is the sole field, since two fields would give
                    // a longer text.
                    messages += fields_of(how) == "stderr" ? 1 : 0;
                } else {
                    // Compared once more with the case's own expectations: when those hold, the
                    // shell behaves as tindle should and the note no longer applies.
                    os << "NOT AS NOTED [" << kind << "]: "
                       << (mismatches(tc.c, *run).empty() ? "the same as the case expects"
                                                          : "differs in " + fields_of(how))
                       << "\n";
                    failed.push_back(where);
                    status = 1;
                }
                for (const auto &m : how)
                    os << "    " << m << "\n";
            }
        }
    }
    // Each run falls into exactly one of the four counts, so their sum is the number run; variant
    // cases are counted apart.
    os << who << ": " << same + as_said + unnoted + static_cast<int>(failed.size()) << " run, "
       << same << " the same, " << as_said << " different as noted, " << unnoted
       << " different with no note (" << messages << " in standard error alone), " << failed.size()
       << " not as noted; " << not_run << " not run\n";
    for (const auto &where : failed)
        os << "not as noted: " << where << "\n";
    return status;
}

} // namespace e2e
