#include "image/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>

namespace {

std::atomic<unsigned> stagedCounter{0};

// As many links as the kernel follows in one path before it gives up.
constexpr int MaxLinksFollowed = 40;

// A hidden name in the target's directory, so that the final rename never crosses file systems.
std::string temporaryName(const std::string& target) {
    const std::filesystem::path path(target);
    const std::string name = "." + path.filename().string() + ".tmp-" + std::to_string(::getpid()) +
                             "-" + std::to_string(++stagedCounter);
    return (path.parent_path() / name).string();
}

}  // namespace

std::string resolveLinks(const std::string& path) {
    std::filesystem::path current(path);
    for (int links = 0; links <= MaxLinksFollowed; ++links) {
        struct stat info;
        if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            return current.string();
        }
        std::error_code error;
        const std::filesystem::path next = std::filesystem::read_symlink(current, error);
        if (error) {
            return {};
        }
        current = next.is_absolute() ? next : current.parent_path() / next;
    }
    return {};
}

bool namesStandardOutput(const std::string& path) {
    struct stat output, named;
    return ::fstat(STDOUT_FILENO, &output) == 0 && ::stat(path.c_str(), &named) == 0 &&
           output.st_dev == named.st_dev && output.st_ino == named.st_ino;
}

OutputFile::OutputFile(const std::string& path) : target_(resolveLinks(path)) {
    if (namesStandardOutput(path)) {
        openStandardOutput();
        return;
    }
    struct stat info;
    if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) {
        target_ = path;  // the kernel follows the links, /proc's included
        openInPlace();
        return;
    }
    if (target_.empty()) {
        return;
    }
    if (::stat(target_.c_str(), &info) != 0) {
        if (errno == ENOENT) {
            openStaged();
        }
        return;
    }
    if (S_ISREG(info.st_mode)) {
        replacing_ = true;
        mode_ = info.st_mode & 07777;
        owner_ = info.st_uid;
        group_ = info.st_gid;
        openStaged();
    } else if (!S_ISDIR(info.st_mode)) {
        openInPlace();
    }
}

void OutputFile::openStaged() {
    // O_EXCL never reuses an existing file; a leftover of the same name just means another try.
    for (int attempt = 0; attempt < 16; ++attempt) {
        temp_ = temporaryName(target_);
        const int fd = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST) {
                continue;
            }
            break;
        }
        file_ = ::fdopen(fd, "wb");
        if (!file_) {
            ::close(fd);
            std::remove(temp_.c_str());
            temp_.clear();
        }
        return;
    }
    temp_.clear();
}

void OutputFile::openInPlace() {
    // Non-blocking open: a FIFO nobody reads fails at once (ENXIO) instead of hanging; the
    // writes themselves then block as usual.
    const int fd = ::open(target_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return;
    }
    file_ = ::fdopen(fd, "wb");
    if (!file_) {
        ::close(fd);
    }
}

void OutputFile::openStandardOutput() {
    // A copy of the descriptor: closing the image's stream leaves standard output open.
    const int fd = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    if (fd < 0) {
        return;
    }
    file_ = ::fdopen(fd, "wb");
    if (!file_) {
        ::close(fd);
    }
}

OutputFile::~OutputFile() {
    if (file_) {
        std::fclose(file_);
    }
    if (!committed_ && !temp_.empty()) {
        std::remove(temp_.c_str());
    }
}

bool OutputFile::commit() {
    if (!file_) {
        return false;
    }
    bool ok = std::fflush(file_) == 0 && !std::ferror(file_);
    if (temp_.empty()) {
        // In place: a device or pipe has nothing to sync or rename.
        ok = std::fclose(file_) == 0 && ok;
        file_ = nullptr;
        committed_ = ok;
        return ok;
    }
    const int fd = ::fileno(file_);
    if (ok && replacing_) {
        // Owner first: changing it may clear set-id bits that the mode then restores.
        if (::geteuid() == 0) {
            ok = ::fchown(fd, owner_, group_) == 0;
        }
        ok = ok && ::fchmod(fd, mode_) == 0;
    }
    ok = ok && ::fsync(fd) == 0;
    ok = std::fclose(file_) == 0 && ok;
    file_ = nullptr;
    if (ok && std::rename(temp_.c_str(), target_.c_str()) == 0) {
        committed_ = true;
        return true;
    }
    std::remove(temp_.c_str());
    temp_.clear();
    return false;
}
