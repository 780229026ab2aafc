// Lines that once broke the line fuzzer (tests/fuzz/), taken through the same
// stages again, each in a scratch directory of its own. Each row's input is
// also saved under tests/fuzz/regressions/, which the fuzzer replays first.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "fixtures.h"
#include "shell.h"
#include "stage_walk.h"

namespace
{

namespace fs = std::filesystem;
using walk::Cmd;
using walk::kOpen;
using walk::Stop;

// The stages' messages, standard input and the working directory as the
// fuzzer sets them up, all put back afterwards.
class Walk
{
  public:
    Walk()
    {
        saved_in_ = dup(0);
        saved_err_ = dup(2);
        const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
        dup2(null, 2);
        close(null);
        ok_ = walk::install_stdin() == 0;
    }
    ~Walk()
    {
        dup2(saved_in_, 0);
        close(saved_in_);
        dup2(saved_err_, 2);
        close(saved_err_);
    }
    Walk(const Walk &) = delete;
    Walk &operator=(const Walk &) = delete;

    bool ok() const
    {
        return ok_;
    }
    std::set<std::string> files() const
    {
        std::set<std::string> out;
        for (const auto &[name, text] : dir_.listing())
            out.insert(name);
        return out;
    }

  private:
    fixtures::Scratch dir_;
    int saved_in_ = -1;
    int saved_err_ = -1;
    bool ok_ = false;
};

const char *stop_name(Stop stop)
{
    switch (stop) {
    case Stop::kSyntax:
        return "syntax";
    case Stop::kSpacing:
        return "spacing";
    case Stop::kOutput:
        return "output";
    case Stop::kInput:
        return "input";
    case Stop::kStatus:
        return "status";
    case Stop::kBuild:
        return "build";
    case Stop::kBuilt:
        return "built";
    }
    return "?";
}

std::string shown(const std::string &bytes)
{
    std::ostringstream out;
    for (const unsigned char c : bytes) {
        if (c == '\n')
            out << "\\n";
        else if (c < ' ' || c >= 127)
            out << "\\x" << std::hex << static_cast<int>(c) << std::dec;
        else
            out << c;
    }
    return out.str();
}

std::string shown(const std::vector<Cmd> &cmds)
{
    std::ostringstream out;
    for (const Cmd &cmd : cmds) {
        out << "[in " << cmd.fd_in << " out " << cmd.fd_out << ":";
        for (const std::string &arg : cmd.args)
            out << " \"" << shown(arg) << "\"";
        out << "]";
    }
    return out.str();
}

struct Row {
    const char *found; // what the fuzzer reported
    std::string input; // the saved input, as bytes
    Stop stop;
    int exit_code;
    std::vector<Cmd> cmds;
    std::set<std::string> files; // left in the working directory
};

const std::vector<Row> kRows = {};

const fs::path kSaved = fs::path(__FILE__).parent_path() / ".." / "fuzz" / "regressions";

std::string read_file(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(FuzzRegression, Table)
{
    if (kRows.empty())
        GTEST_SKIP() << "the fuzzer has not broken any line yet";
    for (const Row &row : kRows) {
        SCOPED_TRACE(std::string(row.found) + ", input \"" + shown(row.input) + "\"");
        Walk scene;
        ASSERT_TRUE(scene.ok());
        if (ox_interactive())
            GTEST_SKIP() << "standard input was taken for a terminal";
        const std::vector<int> before = walk::open_fds(3, 256);
        const auto bytes = reinterpret_cast<const uint8_t *>(row.input.data());

        const walk::Result got = walk::run_line(walk::first_line(bytes, row.input.size()));

        EXPECT_STREQ(stop_name(got.stop), stop_name(row.stop));
        EXPECT_EQ(got.exit_code, row.exit_code);
        EXPECT_EQ(shown(got.cmds), shown(row.cmds));
        EXPECT_EQ(got.bad_fds, 0);
        EXPECT_FALSE(got.bad_cut);
        EXPECT_EQ(walk::open_fds(3, 256), before) << "a descriptor was left open";
        EXPECT_EQ(scene.files(), row.files);
    }
}

// Every saved crash input has its row, and every row its saved input.
TEST(FuzzRegression, SavedInputsMatchTheTable)
{
    std::multiset<std::string> saved;
    // Git keeps no empty folder: no folder is no saved input.
    if (fs::exists(kSaved)) {
        for (const auto &entry : fs::directory_iterator(kSaved)) {
            if (entry.is_regular_file())
                saved.insert(read_file(entry.path()));
        }
    }
    std::multiset<std::string> rows;
    for (const Row &row : kRows)
        rows.insert(row.input);
    EXPECT_EQ(saved, rows);
}

} // namespace
