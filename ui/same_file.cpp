#include "ui/same_file.h"

#include <system_error>

bool namesSameFile(const std::filesystem::path& output, const std::filesystem::path& existing) {
    // Follows symbolic links, as the image writer does; a missing file is an error, so false.
    std::error_code error;
    return std::filesystem::equivalent(output, existing, error);
}
