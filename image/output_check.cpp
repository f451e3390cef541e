#include "image/output_check.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "image/output_file.h"

namespace {

std::string quoted(const std::string& text) { return "'" + text + "'"; }

// Why files cannot be created in `folder` (which the target's name lies in).
std::string folderProblem(const std::string& folder) {
    struct stat info {};
    struct statfs fileSystem {};
    if (::statfs(folder.c_str(), &fileSystem) == 0 &&
        (fileSystem.f_type == PROC_SUPER_MAGIC || fileSystem.f_type == SYSFS_MAGIC)) {
        // /proc/self/fd/1 of a closed standard output, for one.
        return "No file can be created in the system folder " + quoted(folder) + ".";
    }
    if (::stat(folder.c_str(), &info) != 0) {
        if (errno == EACCES) {
            return "Permission denied: the folder " + quoted(folder) + " cannot be reached.";
        }
        if (errno == ENOTDIR) {
            return "The folder " + quoted(folder) + " does not exist: part of its path is a file.";
        }
        return "The folder " + quoted(folder) + " does not exist.";
    }
    if (!S_ISDIR(info.st_mode)) {
        return quoted(folder) + " is not a folder.";
    }
    if (::access(folder.c_str(), W_OK | X_OK) != 0) {
        return "Permission denied: the folder " + quoted(folder) + " cannot be written to.";
    }
    return "";
}

}  // namespace

std::string standardOutputProblem() {
    const int flags = ::fcntl(STDOUT_FILENO, F_GETFL);
    if (flags < 0) {
        return "Standard output is closed.";
    }
    if ((flags & O_ACCMODE) == O_RDONLY) {
        return "Standard output is not open for writing.";
    }
    if (::isatty(STDOUT_FILENO)) {
        return "Standard output is a terminal, which cannot show a PNG image: redirect it to a "
               "file or a program.";
    }
    pollfd output{STDOUT_FILENO, POLLOUT, 0};
    if (::poll(&output, 1, 0) == 1 && (output.revents & POLLERR)) {
        return "Nothing reads the pipe on standard output.";  // its reader has gone
    }
    return "";
}

std::string outputProblem(const std::string& path) {
    if (path == StandardOutputName || namesStandardOutput(path)) {
        return standardOutputProblem();
    }
    // Devices and pipes are opened by the name as given (the kernel follows the links).
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) {
        return ::access(path.c_str(), W_OK) == 0
                   ? ""
                   : "Permission denied: " + quoted(path) + " cannot be written to.";
    }
    // The writer follows links to the final target, as this check does.
    const std::string target = resolveLinks(path);
    if (target.empty()) {
        return quoted(path) + " is a chain of too many symbolic links.";
    }
    std::string folder = std::filesystem::path(target).parent_path().string();
    if (folder.empty()) {
        folder = ".";
    }
    if (::stat(target.c_str(), &info) != 0) {
        return folderProblem(folder);
    }
    if (S_ISDIR(info.st_mode)) {
        return quoted(path) + " is a folder.";
    }
    if (S_ISREG(info.st_mode)) {
        // A regular file is replaced through a new file beside it.
        return folderProblem(folder);
    }
    // A device or pipe is written in place.
    if (::access(target.c_str(), W_OK) != 0) {
        return "Permission denied: " + quoted(path) + " cannot be written to.";
    }
    return "";
}

std::string unableToWriteImage(const std::string& path) {
    return "Unable to write image file '" + path + "'.";
}
