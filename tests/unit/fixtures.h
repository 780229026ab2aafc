// Fixtures shared by the unit tests: argument tables and a scratch directory.
#pragma once

#include <sys/stat.h>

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
