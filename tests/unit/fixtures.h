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
#include <string>
#include <vector>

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

// A fresh directory that is the working directory while it lives.
struct Scratch {
    std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::path dir;
    Scratch()
    {
        char name[] = "/tmp/tindle-unit-XXXXXX";
        dir = std::filesystem::canonical(mkdtemp(name));
        std::filesystem::current_path(dir);
    }
    ~Scratch()
    {
        std::filesystem::current_path(before);
        std::filesystem::remove_all(dir);
    }
    void file(const std::string &name, const std::string &text, mode_t mode)
    {
        std::ofstream(dir / name) << text;
        chmod((dir / name).c_str(), mode);
    }
};

} // namespace fixtures
