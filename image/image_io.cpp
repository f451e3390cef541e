// Image files: the codec chosen by the file name's extension or the caller's, the checks on the
// file around it, and writing through OutputFile. The codecs live one per format
// (image_codecs.h).
//
// Everything is decoded and encoded in this process with libpng and libjpeg (BMP and PNM by our
// own readers). No general-purpose loader is used, because the usual ones download URL-like names
// or hand files they cannot decode to external converter programs, and texture names come from
// scene files. No codec prints anything or ends the process.
#include "image/image_io.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <new>
#include <vector>

#include "image/image_codecs.h"
#include "image/output_file.h"

namespace {

using Decoder = std::optional<Image> (*)(std::FILE*, std::uint64_t, std::string&);

// The lower-cased text after the last dot of the file name, without the dot.
std::string lowerExtension(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    const std::size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
        return {};
    }
    std::string ext = path.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) {
        return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    });
    return ext;
}

Decoder decoderFor(const std::string& path) {
    const std::string ext = lowerExtension(path);
    if (ext == "png") {
        return readPng;
    }
    if (ext == "jpg" || ext == "jpeg") {
        return readJpeg;
    }
    if (ext == "bmp") {
        return readBmp;
    }
    if (ext == "ppm" || ext == "pgm" || ext == "pnm" || ext == "pbm") {
        return readPnm;
    }
    return nullptr;
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

std::optional<Image> readImage(const std::string& path) {
    std::string reason;
    return readImage(path, reason);
}

namespace {

// The file a decoder would read: one of a kind we decode, a regular file (a directory would
// read as an error, a FIFO would block forever), open for reading. Null otherwise.
std::unique_ptr<std::FILE, FileCloser> openImageFile(const std::string& path,
                                                     std::uintmax_t& size) {
    if (!decoderFor(path)) {
        return nullptr;
    }
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        return nullptr;
    }
    size = std::filesystem::file_size(path, error);
    if (error) {
        return nullptr;
    }
    return std::unique_ptr<std::FILE, FileCloser>(std::fopen(path.c_str(), "rb"));
}

}  // namespace

bool imageFileOpens(const std::string& path) {
    std::uintmax_t size = 0;
    return openImageFile(path, size) != nullptr;
}

std::optional<Image> readImage(const std::string& path, std::string& reason) {
    reason.clear();
    std::uintmax_t size = 0;
    const std::unique_ptr<std::FILE, FileCloser> file = openImageFile(path, size);
    if (!file) {
        return std::nullopt;
    }
    const Decoder decode = decoderFor(path);
    try {
        std::optional<Image> image = decode(file.get(), size, reason);
        if (image) {
            reason.clear();
        }
        return image;
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

bool writeImage(const std::string& path, const unsigned char* pixels, int width, int height,
                const std::string& extension, int quality, const std::vector<ImageNote>& notes) {
    const bool jpeg = extension == ".jpg";
    if (!jpeg && extension != ".png") {
        return true;  // other extensions write nothing, by design
    }
    if (!pixels || width <= 0 || height <= 0) {
        return false;
    }
    try {
        OutputFile out(path);
        if (!out.file()) {
            return false;
        }
        // The quality goes on as an unsigned number: a negative one wraps and is clamped to 100.
        // libjpeg itself raises 0 to 1.
        const int jpegQuality = static_cast<int>(std::min(static_cast<unsigned>(quality), 100u));
        const bool written = jpeg ? writeJpeg(out.file(), pixels, width, height, jpegQuality)
                                  : writePng(out.file(), pixels, width, height, notes);
        return written && out.commit();
    } catch (const std::bad_alloc&) {
        return false;
    }
}
