#pragma once

#include <cstdint>
#include <string>

// What a look at a file tells: whether it is there, when it was last modified and its size.
struct FileStamp {
    bool exists = false;
    std::int64_t modified = 0;  // nanoseconds since the epoch
    std::uintmax_t size = 0;

    bool operator==(const FileStamp&) const = default;
};

FileStamp stampOf(const std::string& path);

// Tells when a watched file has changed and then kept its new state for one more check, so
// that a file still being written is not taken. Example, checked twice a second: the file is
// saved at 0.2 s; the check at 0.5 s sees the change (Settling), the one at 1.0 s sees the
// same state again (Settled), and later checks see nothing until the next save.
class FileWatch {
public:
    enum class Change { None, Settling, Settled };

    // Watches `path` from its present state on: only later changes count.
    void watch(const std::string& path);
    const std::string& path() const { return watched; }

    // True when the file is not as last accepted, settled or not (looks, changes nothing).
    bool differs() const;
    // One check. Settled accepts the new state: it is reported once.
    Change check();

private:
    std::string watched;
    FileStamp accepted;  // the state the watcher has seen through
    FileStamp pending;   // a newer state seen at the last check
    bool hasPending = false;
};
