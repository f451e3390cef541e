#pragma once

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

// The kinds of thing an output path may name, each made inside a test folder, for checking that
// writing an image never harms what the path names: the same table runs through writeImage, the
// batch program and the window's Save Image.
struct OutputTarget {
    const char* name;
    std::string output;  // the path handed to the writer, relative to the folder
    bool succeeds;       // whether the write reports success
};

// Every row; the full-device row only where device nodes can be made (root, mknod allowed).
std::vector<OutputTarget> outputTargets();

// Makes one row's target in `folder` (files, links, device node, or a FIFO with a reader) and,
// after the write attempt, checks with gtest expectations what is left there.
class PreparedOutputTarget {
public:
    PreparedOutputTarget(const OutputTarget& target, const std::filesystem::path& folder);
    ~PreparedOutputTarget();
    PreparedOutputTarget(const PreparedOutputTarget&) = delete;
    PreparedOutputTarget& operator=(const PreparedOutputTarget&) = delete;

    // The target's absolute path.
    std::filesystem::path path() const { return folder / target.output; }
    // Expectations on what the write left, given whether it reported success.
    void check(bool reportedSuccess);

private:
    void readPipe();

    OutputTarget target;
    std::filesystem::path folder;
    int pipeFd = -1;        // the FIFO's read end
    std::string pipeBytes;  // what the reader received
    std::atomic<bool> stopReading{false};
    std::thread pipeReader;
};
