#pragma once

#include <cstdio>
#include <string>

// Writes a file through a temporary beside it and renames that into place only once everything
// was written, so the target is either left as it was or replaced by the complete new file.
class StagedFile {
public:
    // Creates the temporary; file() is null when that fails.
    explicit StagedFile(std::string target);
    // Removes the temporary unless commit succeeded.
    ~StagedFile();

    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    std::FILE* file() const { return file_; }

    // Flushes, syncs and closes the temporary, then renames it over the target. Returns false,
    // leaving the target untouched and no temporary behind, when any step fails.
    bool commit();

private:
    std::string target_;
    std::string temp_;
    std::FILE* file_ = nullptr;
    bool committed_ = false;
};
