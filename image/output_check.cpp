#include "image/output_check.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "image/output_file.h"

namespace {

std::string quoted(const std::string& text) { return "'" + text + "'"; }

// Why files cannot be created in `folder` (which the target's name lies in).
std::string folderProblem(const std::string& folder) {
    struct stat info {};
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

std::string outputProblem(const std::string& path) {
    // The writer follows links to the final target, as this check does.
    const std::string target = resolveLinks(path);
    if (target.empty()) {
        return quoted(path) + " is a chain of too many symbolic links.";
    }
    std::string folder = std::filesystem::path(target).parent_path().string();
    if (folder.empty()) {
        folder = ".";
    }
    struct stat info {};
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
