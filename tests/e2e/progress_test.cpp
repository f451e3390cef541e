// The batch renderer's progress line: on a terminal only, gone before "total time".
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/run_program.h"

namespace {

// A scene that takes about half a second with the options below: mirrored spheres over a
// mirror floor.
std::string slowScene() {
    // The floor is a square turned by -1.5707963 radians, a quarter turn about the x axis, and
    // lowered to y = -1.
    std::string scene =
        "QOV-raytracer 1.1\n"
        "camera { position = (0, 3, 9); look_at = (0, 0, 0); updir = (0, 1, 0); }\n"
        "point_light { position = (4, 6, 5); color = (1, 1, 1); }\n"
        "directional_light { direction = (-1, -2, -1); color = (0.3, 0.3, 0.3); }\n"
        "material = { diffuse = (0.5, 0.5, 0.7); reflective = (0.5, 0.5, 0.5); }\n"
        "translate(0, -1, 0, rotate(1, 0, 0, -1.5707963, scale(30, square { })))\n";
    // Both loops run over 15 values, which gives 225 spheres spaced 0.6 apart, from -4.2 to 4.2 in
    // x and z.
    for (int i = -7; i <= 7; ++i) {
        for (int j = -7; j <= 7; ++j) {
            scene += "translate(" + std::to_string(i * 0.6) + ", 0, " + std::to_string(j * 0.6) +
                     ", scale(0.25, sphere { }))\n";
        }
    }
    return scene;
}

// Shared by both tests, so they render the same picture with the same amount of work.
const std::vector<std::string> Options = {"-w", "400", "-r", "8", "-t", "1", "in.ray", "out.png"};

// exitCode stays -1 if no terminal could be opened, and is also -1 if a signal ended the program.
struct TerminalRun {
    int exitCode = -1;
    std::string terminal;  // what the program wrote to its standard error, a terminal
    std::string out;       // its standard output, a pipe
};

// Runs the program in `dir` with standard error on a pseudo-terminal.
TerminalRun runOnTerminal(const std::vector<std::string>& arguments, const TempDir& dir) {
    TerminalRun run;
    int master = -1, terminal = -1;
    int outPipe[2];
    if (::openpty(&master, &terminal, nullptr, nullptr, nullptr) != 0 || ::pipe(outPipe) != 0) {
        ADD_FAILURE() << "no pseudo-terminal";
        return run;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(terminal, STDERR_FILENO);
        ::dup2(outPipe[1], STDOUT_FILENO);
        // With input from /dev/null, standard error is the only standard stream on a terminal.
        const int nothing = ::open("/dev/null", O_RDONLY);
        ::dup2(nothing, STDIN_FILENO);
        ::close(master);
        ::close(outPipe[0]);
        if (::chdir(dir.path().c_str()) != 0) {
            ::_exit(127);
        }
        // execv wants pointers to non-const char but does not change the strings; they belong to
        // `arguments`, which outlives the call.
        std::vector<char*> argv{const_cast<char*>(RAY_BINARY)};
        for (const std::string& a : arguments) {
            argv.push_back(const_cast<char*>(a.c_str()));
        }
        argv.push_back(nullptr);
        ::execv(RAY_BINARY, argv.data());
        ::_exit(127);
    }
    ::close(terminal);
    ::close(outPipe[1]);
    // Read both until each ends: the terminal reports an error once the program has gone.
    pollfd fds[2] = {{master, POLLIN, 0}, {outPipe[0], POLLIN, 0}};
    // sinks[k] receives what is read from fds[k], so both arrays must keep the same order.
    std::string* sinks[2] = {&run.terminal, &run.out};
    int open = 2;
    while (open > 0 && ::poll(fds, 2, 60000) > 0) {
        for (int k = 0; k < 2; ++k) {
            if (fds[k].fd < 0 || fds[k].revents == 0) {
                continue;
            }
            char chunk[4096];
            const ssize_t got = ::read(fds[k].fd, chunk, sizeof chunk);
            // The pipe ends with 0 and the terminal with -1; both count as the end of that stream.
            if (got <= 0) {
                ::close(fds[k].fd);
                // poll skips negative descriptors, so the other stream can still be read to its
                // end.
                fds[k].fd = -1;
                --open;
            } else {
                sinks[k]->append(chunk, static_cast<std::size_t>(got));
            }
        }
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// Used with regex_match, so anything before or after this one line fails the test.
const std::regex TotalTime("total time = [0-9.]+ seconds\n");

TEST(ProgressLine, ShowsAndChangesOnATerminalThenIsErased) {
    TempDir dir;
    dir.write("in.ray", slowScene());
    const TerminalRun run = runOnTerminal(Options, dir);
    ASSERT_EQ(run.exitCode, 0) << run.terminal;
    EXPECT_TRUE(std::regex_match(run.out, TotalTime)) << run.out;

    // Lines that overwrite each other, then one erase at the very end.
    const std::string erase = "\r\033[K";
    // Must be an ASSERT: the subtraction of sizes below would wrap around for a text shorter than
    // the erase sequence.
    ASSERT_TRUE(run.terminal.ends_with(erase)) << run.terminal;
    const std::regex line(
        "\rray: ([0-9]+)% of the image, [0-9]+\\.[0-9] s so far"
        "(, about [0-9]+\\.[0-9] s to go)?\033\\[K");
    // A set, so a line repeated unchanged counts once.
    std::set<std::string> shown;
    const std::string lines = run.terminal.substr(0, run.terminal.size() - erase.size());
    for (auto it = std::sregex_iterator(lines.begin(), lines.end(), line);
         it != std::sregex_iterator(); ++it) {
        shown.insert((*it)[0]);
    }
    EXPECT_GE(shown.size(), 2u) << "the line should change during the render";
    // The whole text must consist of progress lines. An erase sequence in the middle would put
    // something other than "ray: " after a carriage return and fail here.
    EXPECT_TRUE(std::regex_match(lines, std::regex("(\rray: [^\r]*)*"))) << lines;
}

TEST(ProgressLine, PipesSeeNothingButTheTotalTime) {
    TempDir dir;
    dir.write("in.ray", slowScene());
    // The scene and options are those of the terminal test, so silence here cannot be put down to
    // a shorter render.
    const ProgramResult r = runProgram(RAY_BINARY, Options, dir.path());
    ASSERT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(std::regex_match(r.out, TotalTime)) << r.out;
}

}  // namespace
