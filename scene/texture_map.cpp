#include "scene/texture_map.h"

#include <climits>
#include <cmath>

#include "image/image_io.h"
#include "scene/shown_name.h"

namespace {

// The reason is never empty: readImage and imageFileOpens always say why.
TextureMapException unableToLoad(const std::string& fileName, const std::string& reason) {
    return TextureMapException("Unable to load texture map '" + shownName(fileName) + "'. " +
                               reason);
}

}  // namespace

TextureMap::TextureMap(std::string name) : fileName(std::move(name)) {
    std::string reason;
    std::optional<Image> image = readImage(fileName, reason);
    if (!image) {
        width = height = 0;
        throw unableToLoad(fileName, reason);  // readImage always says why
    }
    width = image->width;
    height = image->height;
    pixels = std::move(image->pixels);
}

std::unique_ptr<TextureMap> TextureMap::unread(std::string name) {
    std::string reason;
    if (!imageFileOpens(name, reason)) {
        throw unableToLoad(name, reason);  // as a load would say it
    }
    return std::unique_ptr<TextureMap>(new TextureMap(std::move(name), Unread{}));
}

Vec3 TextureMap::texel(int x, int y) const {
    if (!pixels) {
        return {1.0, 1.0, 1.0};
    }
    if (x >= width) {
        x = width - 1;
    }
    if (y >= height) {
        y = height - 1;
    }
    // Samples below the first row or column are never asked for (u, v stay in [0, 1]); clamp
    // anyway so that no read lands outside the image.
    if (x < 0) {
        x = 0;
    }
    if (y < 0) {
        y = 0;
    }
    const unsigned char* p = &pixels[(static_cast<size_t>(y) * width + x) * 3];
    return {p[0] / 255.0, p[1] / 255.0, p[2] / 255.0};
}

namespace {

// Truncation toward zero, as a plain cast does, but defined for every double: values the cast
// could not represent (never produced by u, v in [0, 1]) land where texel's clamps take them.
int truncateToIndex(double value) {
    if (!(value > -1.0)) {  // also NaN
        return 0;
    }
    if (value >= static_cast<double>(INT_MAX - 1)) {
        return INT_MAX - 1;  // so that index + 1 cannot overflow
    }
    return static_cast<int>(value);
}

}  // namespace

// Example on a 2 x 2 image: sample(0, 0) is the bottom-left pixel, sample(0.5, 0.5) and
// sample(1, 1) are the top-right pixel unblended.
Vec3 TextureMap::sample(double u, double v) const {
    const double X = width * u;
    const double Y = height * v;
    const double fx = X - std::floor(X);
    const double fy = Y - std::floor(Y);
    const int ix = truncateToIndex(X);
    const int iy = truncateToIndex(Y);
    return texel(ix + 1, iy + 1) * (fx * fy) + texel(ix, iy + 1) * ((1 - fx) * fy) +
           texel(ix + 1, iy) * ((1 - fy) * fx) + texel(ix, iy) * ((1 - fy) * (1 - fx));
}
