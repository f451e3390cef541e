#pragma once

#include <filesystem>

// True when writing `output` would write the file `existing` names: the same path, another
// spelling of it, a hard link or a symbolic link to it. Files are compared by device and inode,
// not by their names; an output that does not exist yet names no existing file.
bool namesSameFile(const std::filesystem::path& output, const std::filesystem::path& existing);
