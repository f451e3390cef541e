// The one translation unit that includes CImg (it is large and slow to compile).
#include "ui/image_io.h"

#include <algorithm>
#include <cctype>
#include <climits>

#include <CImg.h>

namespace {

// CImg prints every exception it throws unless told not to; set once, before any thread.
const bool cimgQuiet = [] {
    cimg_library::cimg::exception_mode(0);
    return true;
}();

std::string lowerExtension(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
        return {};
    }
    std::string ext = path.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext;
}

// Decodes with the format's own in-process loader only. CImg's general loader is never used:
// it downloads URL-like names and hands undecodable files to external converter programs.
bool decode(cimg_library::CImg<unsigned char>& image, const std::string& path) {
    const std::string ext = lowerExtension(path);
    const char* name = path.c_str();
    if (ext == "png") {
        image.load_png(name);
    } else if (ext == "jpg" || ext == "jpeg") {
        image.load_jpeg(name);
    } else if (ext == "bmp") {
        image.load_bmp(name);
    } else if (ext == "ppm" || ext == "pgm" || ext == "pnm") {
        image.load_pnm(name);
    } else {
        return false;
    }
    return true;
}

}  // namespace

std::optional<Image> readImage(const std::string& path) {
    (void)cimgQuiet;
    cimg_library::CImg<unsigned char> image;
    try {
        if (!decode(image, path)) {
            return std::nullopt;
        }
    } catch (const cimg_library::CImgException&) {
        return std::nullopt;
    }
    const int w = image.width();
    const int h = image.height();
    if (w <= 0 || h <= 0 || image.spectrum() < 1 || image.depth() < 1) {
        return std::nullopt;
    }
    Image result;
    result.width = w;
    result.height = h;
    result.pixels = std::make_unique<unsigned char[]>(static_cast<size_t>(w) * h * 3);
    // Grey (1 channel) and grey + alpha (2 channels) spread channel 0 over red, green, blue.
    const int channels = image.spectrum() >= 3 ? 3 : 1;
    for (int y = 0; y < h; ++y) {
        unsigned char* row = &result.pixels[static_cast<size_t>(h - 1 - y) * w * 3];
        for (int x = 0; x < w; ++x) {
            for (int c = 0; c < 3; ++c) {
                row[x * 3 + c] = image(x, y, 0, channels == 3 ? c : 0);
            }
        }
    }
    return result;
}

bool writeImage(const std::string& path, const unsigned char* pixels, int width, int height,
                const std::string& extension, int quality) {
    (void)cimgQuiet;
    const bool jpeg = extension == ".jpg";
    if (!jpeg && extension != ".png") {
        return true;  // nothing to write for other extensions
    }
    if (!pixels || width <= 0 || height <= 0) {
        return false;
    }
    cimg_library::CImg<unsigned char> image(width, height, 1, 3);
    for (int y = 0; y < height; ++y) {
        const unsigned char* row = pixels + static_cast<size_t>(height - 1 - y) * width * 3;
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < 3; ++c) {
                image(x, y, 0, c) = row[x * 3 + c];
            }
        }
    }
    try {
        if (jpeg) {
            // Passed on unsigned, so a negative quality wraps and is clamped to 100.
            image.save_jpeg(path.c_str(), static_cast<unsigned int>(quality));
        } else {
            image.save_png(path.c_str());
        }
    } catch (const cimg_library::CImgException&) {
        return false;
    }
    return true;
}
