#pragma once

#include <sys/types.h>

#include <cstdio>
#include <string>

// Writes an output file without harming whatever the path names:
// - a symbolic link is followed to its final target, which is written (a dangling link creates
//   its target); the link itself stays;
// - a regular file, or a name that does not exist yet, is written through a temporary beside it
//   that is renamed into place only once complete, so the target is either left as it was or
//   replaced by the whole new file; a replaced file keeps its permission bits (and, when running
//   as root, its owner and group);
// - an existing device, FIFO or socket is written in place: it is never replaced by a file; the
//   name is opened as given, so that the kernel follows the links, also those of /proc/self/fd
//   whose text names no file ("pipe:[...]");
// - a name of this process's standard output is written through that stream, in place;
// - a directory is refused.
class OutputFile {
public:
    // Opens what will be written; file() is null when that fails.
    explicit OutputFile(const std::string& path);
    // Removes the temporary unless commit succeeded.
    ~OutputFile();

    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    std::FILE* file() const { return file_; }

    // Flushes and closes; a staged file is also synced, given the replaced file's permissions
    // and renamed over the target. False when any step fails: a staged target is then left
    // untouched with no temporary behind.
    bool commit();

private:
    void openStaged();
    void openInPlace();
    void openStandardOutput();

    std::string target_;  // the final target, links resolved (as given when written in place)
    std::string temp_;    // the staged temporary; empty when writing in place
    std::FILE* file_ = nullptr;
    bool committed_ = false;
    bool replacing_ = false;  // a regular file is being replaced: keep its mode and owner
    mode_t mode_ = 0;
    uid_t owner_ = 0;
    gid_t group_ = 0;
};

// Follows symbolic links until a name that is not one (possibly a name that does not exist).
// Relative link contents count from the link's own folder. Empty after too many links.
std::string resolveLinks(const std::string& path);

// The name that writes to standard output (the command line's "-").
inline constexpr const char* StandardOutputName = "/dev/stdout";

// Whether `path`, followed by the kernel, is the file this process's standard output is open
// on (whatever kind of file that is).
bool namesStandardOutput(const std::string& path);
