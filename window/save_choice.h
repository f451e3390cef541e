#pragma once

#include <string>

// How Save Image writes the picture, from the filter chosen in the save dialog and the name.
constexpr int DefaultJpegQuality = 95;

struct SaveChoice {
    std::string extension;  // ".png" or ".jpg": the format written
    bool askQuality;        // ask the user for the JPEG quality; otherwise DefaultJpegQuality
};

// Filter 0 ("PNG Image File") saves PNG, unless the name ends in .jpg or .jpeg (any case): PNG
// is the dialog's first filter, easily left as it is, while the typed extension was meant, so
// that name is saved as JPEG and the quality asked, as with the JPEG filter. Filter 1 ("JPEG
// Image File") saves JPEG and asks for the quality, whatever the name; any other index (2 is
// the chooser's own "All Files") saves JPEG at quality 95 without asking.
SaveChoice saveChoiceFor(int filterIndex, const std::string& path);

// True when the file name ends in ".jpg" or ".jpeg", in any case.
bool namesJpegFile(const std::string& path);
