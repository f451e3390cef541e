#pragma once

#include <string>

// Texts of the windowed front end's titles, kept apart from the widgets so they can be tested.

// The control window's title after a load: "Ray <" + the part of the path after its last "/"
// + ">" when the scene loaded, "Ray <Not Loaded>" otherwise.
std::string controlWindowTitle(const std::string& scenePath, bool loaded);

// The image window's title for what it shows: "Cost Map" while it shows the last render's cost
// map, "Rendered Image" otherwise.
std::string imageWindowTitle(bool costMapShown);

// The image window's title while a render runs: "(%d%%) %s", e.g. "(40%) Rendered Image".
std::string progressTitle(int percent, const std::string& title);
