#pragma once

#include <string>

// How Save Image writes the picture, from the filter chosen in the save dialog.
constexpr int DefaultJpegQuality = 95;

struct SaveChoice {
    std::string extension;  // ".png" or ".jpg": the format follows the filter, never the name
    bool askQuality;        // ask the user for the JPEG quality; otherwise DefaultJpegQuality
};

// Filter 0 ("PNG Image File") saves PNG; filter 1 ("JPEG Image File") saves JPEG and asks for
// the quality; any other index (2 is the chooser's own "All Files") saves JPEG at quality 95
// without asking.
SaveChoice saveChoiceFor(int filterIndex);
