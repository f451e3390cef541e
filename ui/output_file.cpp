/*
 * Tracks an unfinished output through its open stream and the temporary's name: a null stream or
 * an empty name means that part needs no more cleanup. The caller checks file(), writes through
 * it, then calls commit() once. Either result of commit() closes the stream, so a second call
 * returns false.
 */
#include "ui/staged_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>

namespace {

std::atomic<unsigned> stagedCounter{0};

// A hidden name in the target's directory, so that the final rename never crosses file systems.
std::string temporaryName(const std::string& target) {
    const std::filesystem::path path(target);
    // For out/a.png in process 812 the first name is out/.a.png.tmp-812-1: the process id
    // separates programs, the counter separates files within one.
    const std::string name = "." + path.filename().string() + ".tmp-" + std::to_string(::getpid()) +
                             "-" + std::to_string(++stagedCounter);
    return (path.parent_path() / name).string();
}

}  // namespace

StagedFile::StagedFile(std::string target) : target_(std::move(target)) {
    // O_EXCL never reuses an existing file; a leftover of the same name just means another try.
    for (int attempt = 0; attempt < 16; ++attempt) {
        temp_ = temporaryName(target_);
        const int fd = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST) {
                continue;
            }
            // Other errors, such as a missing directory, would recur under any name.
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

StagedFile::~StagedFile() {
    if (file_) {
        std::fclose(file_);
    }
    if (!committed_ && !temp_.empty()) {
        std::remove(temp_.c_str());
    }
}

bool StagedFile::commit() {
    if (!file_) {
        return false;
    }
    // The data must reach the disk before the rename, or a crash could leave the target's name on
    // incomplete contents.
    bool ok = std::fflush(file_) == 0 && !std::ferror(file_) && ::fsync(::fileno(file_)) == 0;
    // fclose stands first so that && cannot skip it after an earlier failure.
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
