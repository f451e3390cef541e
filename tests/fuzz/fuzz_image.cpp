#include "tests/fuzz/fuzz_image.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "image/image_io.h"

bool fuzzOneImage(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return false;
    }
    static const char* const extensions[] = {".png", ".jpg", ".bmp", ".ppm"};
    // One file per process (and extension), rewritten for every input.
    const std::string path =
        (std::filesystem::temp_directory_path() /
         ("ray-image-fuzz-" + std::to_string(getpid()) + extensions[data[0] % 4]))
            .string();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        std::abort();  // the harness itself cannot work
    }
    std::fwrite(data + 1, 1, size - 1, file);
    std::fclose(file);

    const std::optional<Image> image = readImage(path);
    std::remove(path.c_str());
    if (image) {
        // Every pixel promised must be there: touching the last byte lets the sanitizer see it.
        if (image->width <= 0 || image->height <= 0) {
            std::abort();
        }
        const std::size_t bytes = static_cast<std::size_t>(image->width) * image->height * 3;
        volatile unsigned char sink = image->pixels[0];
        sink = image->pixels[bytes - 1];
        (void)sink;
    }
    return image.has_value();
}
