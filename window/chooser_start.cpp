/*
 * Derives the dialogs' folder and proposed name from the path alone; the file need not exist, and
 * a failed folder lookup gives an empty string.
 */
#include "window/chooser_start.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

std::string folderOf(const std::string& filePath) {
    std::error_code error;
    if (filePath.empty()) {
        return fs::current_path(error).string();
    }
    const fs::path absolute = fs::absolute(filePath, error);
    return error ? std::string() : absolute.parent_path().string();
}

std::string imageNameFor(const std::string& scenePath) {
    if (scenePath.empty()) {
        return {};
    }
    // stem() drops only the last extension: a.b.ray gives a.b.png.
    return fs::path(scenePath).stem().string() + ".png";
}
