#include "ui/same_file.h"

#include <sys/stat.h>

bool namesSameFile(const std::filesystem::path& output, const std::filesystem::path& existing) {
    // stat follows symbolic links, as the image writer does.
    struct stat a {};
    struct stat b {};
    if (::stat(output.c_str(), &a) != 0 || ::stat(existing.c_str(), &b) != 0) {
        return false;
    }
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}
