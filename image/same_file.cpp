#include "image/same_file.h"

#include <system_error>

bool namesSameFile(const std::filesystem::path& output, const std::filesystem::path& existing) {
    // Follows symbolic links, as the image writer does; a missing file is an error, so false.
    std::error_code error;
    return std::filesystem::equivalent(output, existing, error);
}

bool namesOneTarget(const std::filesystem::path& first, const std::filesystem::path& second) {
    if (namesSameFile(first, second) || namesSameFile(second, first)) {
        return true;
    }
    std::error_code error;
    const std::filesystem::path a = std::filesystem::weakly_canonical(first, error);
    if (error) {
        return false;
    }
    const std::filesystem::path b = std::filesystem::weakly_canonical(second, error);
    return !error && a == b;
}
