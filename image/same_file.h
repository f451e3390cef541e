#pragma once

#include <filesystem>

// True when writing `output` would write the file `existing` names: the same path, another
// spelling of it, a hard link or a symbolic link to it. Files are compared by device and inode,
// not by their names; an output that does not exist yet names no existing file.
bool namesSameFile(const std::filesystem::path& output, const std::filesystem::path& existing);

// True when writing both names would write one file: namesSameFile either way, or the same
// path once made absolute and normal, for names of files that do not exist yet.
bool namesOneTarget(const std::filesystem::path& first, const std::filesystem::path& second);
