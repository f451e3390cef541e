#pragma once

#include <optional>

// Runs the dialog that asks for the JPEG quality when an image is saved with the JPEG filter.
class Dialog2 {
public:
    // Set when the Ok button is pressed.
    bool done = false;

    // Shows a modal 200 x 100 window with an integer field holding "95" and an Ok button and
    // handles events until Ok is pressed. Returns the field read like atoi (no range check:
    // the JPEG writer clamps), or nothing when the window was closed instead: that cancels the
    // save. The window is destroyed before returning.
    std::optional<int> promptJpegQuality();
};
