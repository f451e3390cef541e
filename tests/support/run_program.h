#pragma once

#include <filesystem>
#include <string>
#include <vector>

// What a finished program left behind.
struct ProgramResult {
    int exitCode = -1;  // -1 when it did not exit normally
    int signal = 0;     // the signal that ended it, 0 when none
    std::string out;    // standard output
    std::string err;    // standard error
};

// Runs `program` with `arguments` (argv[0] is `program`) in `workingDirectory`, with no
// standard input, and waits for it.
ProgramResult runProgram(const std::string& program, const std::vector<std::string>& arguments,
                         const std::filesystem::path& workingDirectory = ".");

// A fresh, empty directory under the system's temporary directory, removed on destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::filesystem::path& path() const { return dir; }
    // Writes `text` to a file in the directory and returns its path.
    std::filesystem::path write(const std::string& name, const std::string& text) const;

private:
    std::filesystem::path dir;
};
