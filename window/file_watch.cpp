/*
 * Detects file changes by polling: watch() sets the accepted stamp, and successive check() calls
 * carry a newer one through pending to accepted. Nothing runs between calls, so the caller's
 * polling interval decides how long a file must stay unchanged.
 */
#include "window/file_watch.h"

#include <sys/stat.h>

FileStamp stampOf(const std::string& path) {
    struct stat info {};
    // A failed stat gives the default stamp, so a deletion settles like any other change.
    if (::stat(path.c_str(), &info) != 0) {
        return {};
    }
    FileStamp stamp;
    stamp.exists = true;
    stamp.modified = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 +
                     static_cast<std::int64_t>(info.st_mtim.tv_nsec);
    stamp.size = static_cast<std::uintmax_t>(info.st_size);
    return stamp;
}

void FileWatch::watch(const std::string& path) {
    watched = path;
    accepted = stampOf(path);
    hasPending = false;
}

bool FileWatch::differs() const { return !watched.empty() && stampOf(watched) != accepted; }

FileWatch::Change FileWatch::check() {
    if (watched.empty()) {
        return Change::None;
    }
    const FileStamp now = stampOf(watched);
    if (now == accepted) {
        hasPending = false;  // changed and changed back: nothing to take
        return Change::None;
    }
    // Each further change restarts the wait: with A accepted, looks at B, C, C give Settling,
    // Settling, Settled.
    if (!hasPending || now != pending) {
        pending = now;
        hasPending = true;
        return Change::Settling;
    }
    accepted = now;
    hasPending = false;
    return Change::Settled;
}
