// The size check and allocation every decoder goes through, and the reason they share.
#include "image/image_codecs.h"

#include <new>
#include <string>

// Gives decoders one shared limit on picture size, one way to get pixel memory and common wording
// for refusals. allocateImage repeats the cap check itself, so it holds even for a caller that
// skipped it. Each side is limited before multiplying, which keeps the product at or below 2^56;
// otherwise two sides of 2^32 would wrap to 0 and pass.
bool withinPixelCap(std::int64_t width, std::int64_t height) {
    return width > 0 && height > 0 && width <= static_cast<std::int64_t>(MaxReadImagePixels) &&
           height <= static_cast<std::int64_t>(MaxReadImagePixels) &&
           static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) <=
               MaxReadImagePixels;
}

std::string cutShortReason(std::int64_t width, std::int64_t height) {
    std::string reason = "The file is cut short: its data ends before its last row";
    if (width > 0 && height > 0) {
        reason += " of the " + std::to_string(width) + " x " + std::to_string(height) +
                  " pixels it declares";
    }
    return reason + ".";
}

// Does not test the cap itself, so call it only after withinPixelCap has refused the size.
std::string tooLargeReason(std::int64_t width, std::int64_t height) {
    if (width <= 0 || height <= 0) {
        return "";
    }
    return "It declares a picture of " + std::to_string(width) + " x " + std::to_string(height) +
           " pixels, more than the " + std::to_string(MaxReadImagePixels) +
           " (16384 x 16384) that are read.";
}

std::optional<Image> allocateImage(std::int64_t width, std::int64_t height) {
    if (!withinPixelCap(width, height)) {
        return std::nullopt;
    }
    Image image;
    // The cap keeps both sides at or below 2^28, so narrowing to int loses nothing.
    image.width = static_cast<int>(width);
    image.height = static_cast<int>(height);
    // The nothrow form turns a lack of memory into a null pointer, tested below. The bytes start
    // uninitialised, so the decoder must write every pixel.
    image.pixels.reset(
        new (std::nothrow) unsigned char[static_cast<std::size_t>(width) * height * 3]);
    if (!image.pixels) {
        return std::nullopt;
    }
    return image;
}
