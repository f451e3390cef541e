/*
 * Builds the title strings from the arguments alone, keeping no state between calls.
 */
#include "window/window_titles.h"

#include <cstdio>

std::string controlWindowTitle(const std::string& scenePath, bool loaded) {
    if (!loaded) {
        return "Ray <Not Loaded>";
    }
    // "scenes/box.ray" gives "Ray <box.ray>"; a path without a slash is used whole.
    const size_t slash = scenePath.find_last_of('/');
    const std::string name = slash == std::string::npos ? scenePath : scenePath.substr(slash + 1);
    return "Ray <" + name + ">";
}

std::string imageWindowTitle(bool costMapShown) {
    return costMapShown ? "Cost Map" : "Rendered Image";
}

std::string progressTitle(int percent, const std::string& title) {
    // 32 bytes hold the prefix for any 32-bit percent, and snprintf would cut rather than overrun.
    char prefix[32];
    std::snprintf(prefix, sizeof prefix, "(%d%%) ", percent);
    return prefix + title;
}
