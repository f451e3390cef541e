// The picture streamed to standard output ("-", or a name of it): the same bytes as a file,
// the time on standard error, and what cannot work found before the render. Standard output is
// always a pipe this test made (or closed), never a system file.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/run_program.h"

namespace {

const char* const Scene = R"(QOV-raytracer 1.1
camera { position = (0, 0, 5); viewdir = (0, 0, -1); updir = (0, 1, 0); }
sphere { material = { emissive = (0.25, 0.5, 0.75); diffuse = (0.5, 0.5, 0.5); } }
point_light { position = (2, 2, 4); colour = (1, 1, 1); }
)";

std::string readFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// What the program's standard output is.
enum class Output {
    Pipe,      // a pipe the test reads to its end
    NoReader,  // a pipe whose read end is already closed
    ReadEnd,   // the read end of a pipe: open, but not for writing
    Closed,    // no descriptor 1
};

// Runs the program in `dir` with standard output as `output` and standard error in a file.
ProgramResult rayWith(Output output, const std::vector<std::string>& args, const TempDir& dir) {
    std::vector<std::string> all = {RAY_BINARY};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    const std::string errPath = (dir.path() / "stderr.txt").string();

    int ends[2];
    EXPECT_EQ(::pipe(ends), 0);
    if (output == Output::NoReader) {
        ::close(ends[0]);
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int in = ::open("/dev/null", O_RDONLY);
        bool ok = err >= 0 && in >= 0 && ::dup2(in, 0) >= 0 && ::dup2(err, 2) >= 0 &&
                  ::chdir(dir.path().c_str()) == 0;
        switch (output) {
            case Output::Pipe:
            case Output::NoReader:
                ok = ok && ::dup2(ends[1], 1) >= 0;
                break;
            case Output::ReadEnd:
                ok = ok && ::dup2(ends[0], 1) >= 0;
                break;
            case Output::Closed:
                ::close(1);
                break;
        }
        if (!ok) {
            _exit(127);
        }
        ::closefrom(3);
        ::execv(RAY_BINARY, argv.data());
        _exit(127);
    }
    ::close(ends[1]);
    ProgramResult result;
    if (output != Output::NoReader) {
        char buffer[4096];
        for (ssize_t n; (n = ::read(ends[0], buffer, sizeof buffer)) > 0;) {
            result.out.append(buffer, static_cast<std::size_t>(n));
        }
        ::close(ends[0]);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    result.err = readFile(errPath);
    return result;
}

}  // namespace

TEST(StandardOutput, StreamsTheSameBytesAsAFile) {
    TempDir dir;
    dir.write("in.ray", Scene);
    // No antialiasing: which thread fills a shared corner changes the cost map between runs.
    const std::vector<std::string> options = {"-w", "40", "-r", "2"};
    std::vector<std::string> fileArgs = options;
    fileArgs.insert(fileArgs.end(), {"--cost-map", "cost.png", "in.ray", "file.png"});
    ASSERT_EQ(runProgram(RAY_BINARY, fileArgs, dir.path()).exitCode, 0);
    const std::string picture = readFile(dir.path() / "file.png");
    const std::string costMap = readFile(dir.path() / "cost.png");
    ASSERT_FALSE(picture.empty());

    const struct {
        std::vector<std::string> names;  // the cost map and the output
        std::string streamed;
    } cases[] = {
        {{"in.ray", "-"}, picture},
        {{"in.ray", "/dev/stdout"}, picture},
        {{"--cost-map", "-", "in.ray", "out.png"}, costMap},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.names[c.names.size() - 1]);
        std::vector<std::string> args = options;
        args.insert(args.end(), c.names.begin(), c.names.end());
        const ProgramResult r = rayWith(Output::Pipe, args, dir);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_TRUE(r.out == c.streamed) << r.out.size() << " bytes, not " << c.streamed.size();
        // The time is on standard error, as the last line.
        const std::size_t time = r.err.rfind("total time = ");
        ASSERT_NE(time, std::string::npos) << r.err;
        EXPECT_EQ(r.err.find('\n', time), r.err.size() - 1) << r.err;
        EXPECT_FALSE(std::filesystem::exists(dir.path() / "-"));
    }
}

// What cannot work is found before the scene is read: bad.ray would report its syntax error
// first. Nothing is written, and a pipe without a reader is a message, not a signal.
TEST(StandardOutput, WhatCannotWorkIsFoundBeforeTheRender) {
    TempDir dir;
    dir.write("bad.ray", "QOV-raytracer 1.1\nsphere {\n");
    dir.write("in.ray", Scene);
    const struct {
        Output output;
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {Output::Closed, {"bad.ray", "-"},
         "Unable to write image file '-'.\nStandard output is closed.\n"},
        {Output::Closed, {"bad.ray", "/dev/stdout"},
         "Unable to write image file '/dev/stdout'.\nStandard output is closed.\n"},
        {Output::ReadEnd, {"bad.ray", "-"},
         "Unable to write image file '-'.\nStandard output is not open for writing.\n"},
        {Output::NoReader, {"bad.ray", "-"},
         "Unable to write image file '-'.\nNothing reads the pipe on standard output.\n"},
        {Output::NoReader, {"-m", "-", "in.ray"},
         "Unable to write image file '-'.\nNothing reads the pipe on standard output.\n"},
        {Output::Pipe, {"--cost-map", "/dev/stdout", "bad.ray", "-"},
         "The cost map '/dev/stdout' is the output '-': choose another name.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.err);
        const ProgramResult r = rayWith(c.output, c.args, dir);
        EXPECT_EQ(r.signal, 0);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
    }
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "-"));
}
