// Fixtures shared by the unit tests of the built-ins and of execution: argument
// tables, anonymous files, a caught descriptor 2 and a scratch directory.
#pragma once

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "scratch.h"

namespace fixtures
{

// A writable argument table closed by a null entry.
struct Args {
    std::vector<std::string> words;
    std::vector<char *> table;

    explicit Args(std::vector<std::string> w) : words(std::move(w))
    {
        for (std::string &word : words)
            table.push_back(word.data());
        table.push_back(nullptr);
    }
    char **get()
    {
        return table.data();
    }
};

// Everything in fd, read from its start.
inline std::string read_all(int fd)
{
    std::string out;
    char buf[65536];
    lseek(fd, 0, SEEK_SET);
    for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;)
        out.append(buf, static_cast<size_t>(n));
    return out;
}

// An anonymous file to write into and read back.
struct MemFile {
    int fd = memfd_create("unit_test", MFD_CLOEXEC);
    MemFile() = default;
    MemFile(const MemFile &) = delete;
    MemFile &operator=(const MemFile &) = delete;
    ~MemFile()
    {
        close(fd);
    }
    std::string text() const
    {
        return read_all(fd);
    }
    // A descriptor of its own for a command list to own and close.
    int give() const
    {
        return fcntl(fd, F_DUPFD_CLOEXEC, 3);
    }
};

// Points descriptor 2 at an anonymous file while it lives.
struct StderrCapture {
    MemFile file;
    int saved = fcntl(2, F_DUPFD_CLOEXEC, 3);
    StderrCapture()
    {
        dup2(file.fd, 2);
    }
    ~StderrCapture()
    {
        restore();
    }
    void restore()
    {
        if (saved != -1) {
            dup2(saved, 2);
            close(saved);
            saved = -1;
        }
    }
    std::string text()
    {
        restore();
        return file.text();
    }
};

// A fresh directory under $TMPDIR that is the working directory while it lives.
struct Scratch {
    std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::path dir = scratch::make("tindle-unit");
    Scratch()
    {
        std::filesystem::current_path(dir);
    }
    ~Scratch()
    {
        std::filesystem::current_path(before);
        scratch::remove_tree(dir);
    }
    Scratch(const Scratch &) = delete;
    Scratch &operator=(const Scratch &) = delete;
    void file(const std::string &name, const std::string &text, mode_t mode)
    {
        std::ofstream(dir / name) << text;
        chmod((dir / name).c_str(), mode);
    }
    // Every file of the directory with its contents.
    std::map<std::string, std::string> listing() const
    {
        std::map<std::string, std::string> out;
        for (const auto &entry : std::filesystem::directory_iterator(dir)) {
            std::ifstream in(entry.path(), std::ios::binary);
            std::ostringstream text;
            text << in.rdbuf();
            out[entry.path().filename().string()] = text.str();
        }
        return out;
    }
};

} // namespace fixtures
