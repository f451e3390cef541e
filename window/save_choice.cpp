/*
 * Picks the image format from the dialog's filter; a JPEG name overrides only the PNG filter.
 */
#include "window/save_choice.h"

#include <algorithm>
#include <cctype>

bool namesJpegFile(const std::string& path) {
    // Without a slash, npos + 1 wraps to 0 and the whole path is taken.
    std::string lower = path.substr(path.find_last_of('/') + 1);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const auto endsWith = [&](const std::string& tail) {
        // Strictly longer, so a file called just ".jpg" does not count as a JPEG name.
        return lower.size() > tail.size() &&
               lower.compare(lower.size() - tail.size(), tail.size(), tail) == 0;
    };
    return endsWith(".jpg") || endsWith(".jpeg");
}

SaveChoice saveChoiceFor(int filterIndex, const std::string& path) {
    switch (filterIndex) {
        case 0:
            if (namesJpegFile(path)) {
                return {".jpg", true};
            }
            return {".png", false};
        case 1:
            return {".jpg", true};
        default:
            return {".jpg", false};
    }
}
