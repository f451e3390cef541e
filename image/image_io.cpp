// Image files: the codec chosen by the file's content when reading and by the caller's
// extension when writing, the checks on the file around it, and writing through OutputFile.
// The codecs live one per format (image_codecs.h).
//
// Everything is decoded and encoded in this process with libpng and libjpeg (BMP and PNM by our
// own readers). No general-purpose loader is used, because the usual ones download URL-like names
// or hand files they cannot decode to external converter programs, and texture names come from
// scene files. No codec prints anything or ends the process.
#include "image/image_io.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <new>
#include <vector>

#include "image/image_codecs.h"
#include "image/image_kind.h"
#include "image/output_file.h"

namespace {

namespace fs = std::filesystem;

using Decoder = std::optional<Image> (*)(std::FILE*, std::uint64_t, std::string&);

Decoder decoderFor(ImageKind kind) {
    switch (kind) {
        case ImageKind::Png:
            return readPng;
        case ImageKind::Jpeg:
            return readJpeg;
        case ImageKind::Bmp:
            return readBmp;
        case ImageKind::Netpbm:
            return readPnm;
        default:
            return nullptr;
    }
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// The path as the process resolves it: made absolute against the working folder, with "."
// and ".." steps taken out.
std::string fullPath(const std::string& path) {
    std::error_code error;
    const fs::path absolute = fs::absolute(path, error);
    return (error ? fs::path(path) : absolute).lexically_normal().string();
}

// Why the path names no regular file we can open, or empty when it does. Only regular files
// are read: a folder would read as an error, a FIFO would block forever.
std::string notAFileReason(const std::string& path, std::uintmax_t& size) {
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (status.type() == fs::file_type::not_found) {
        return "No file was found at '" + fullPath(path) + "'.";
    }
    if (error) {
        return "It cannot be read: " + error.message() + ".";
    }
    if (status.type() == fs::file_type::directory) {
        return "'" + fullPath(path) + "' is a folder, not a file.";
    }
    if (status.type() != fs::file_type::regular) {
        return "'" + fullPath(path) + "' is not a regular file.";
    }
    size = fs::file_size(path, error);
    return error ? "It cannot be read: " + error.message() + "." : "";
}

using OpenFile = std::unique_ptr<std::FILE, FileCloser>;

// Opens the path for a decoder: a regular file whose first bytes are of a format we read, which
// goes in `kind`, rewound. Null, with the reason, otherwise.
OpenFile openImageFile(const std::string& path, std::uintmax_t& size, ImageKind& kind,
                       std::string& reason) {
    reason = notAFileReason(path, size);
    if (!reason.empty()) {
        return nullptr;
    }
    OpenFile file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        reason = "It cannot be opened: " + std::generic_category().message(errno) + ".";
        return nullptr;
    }
    unsigned char head[ImageHeadBytes];
    const std::size_t headSize = std::fread(head, 1, sizeof head, file.get());
    if (headSize == 0) {
        reason = std::ferror(file.get()) ? "It cannot be read." : "The file is empty.";
        return nullptr;
    }
    // The content decides the format; the name only says what the file was meant to be.
    kind = kindOfContent(head, headSize);
    if (kind == ImageKind::None) {
        const bool wholeFile = headSize < sizeof head;
        reason = wholeFile && shorterThanSignature(kindClaimedBy(path), head, headSize)
                     ? cutShortReason(0, 0)
                     : unreadContentReason(path, head, headSize);
        return nullptr;
    }
    std::rewind(file.get());
    return file;
}

std::optional<Image> decodeFile(const std::string& path, std::string& reason) {
    std::uintmax_t size = 0;
    ImageKind kind = ImageKind::None;
    const OpenFile file = openImageFile(path, size, kind, reason);
    if (!file) {
        return std::nullopt;
    }
    std::optional<Image> image = decoderFor(kind)(file.get(), size, reason);
    if (!image && reason.empty()) {
        reason = "Its " + kindName(kind, path) + " data is damaged and cannot be decoded.";
    }
    return image;
}

}  // namespace

std::optional<Image> readImage(const std::string& path) {
    std::string reason;
    return readImage(path, reason);
}

bool imageFileOpens(const std::string& path, std::string& reason) {
    std::uintmax_t size = 0;
    ImageKind kind = ImageKind::None;
    return openImageFile(path, size, kind, reason) != nullptr;
}

std::optional<Image> readImage(const std::string& path, std::string& reason) {
    reason.clear();
    try {
        std::optional<Image> image = decodeFile(path, reason);
        if (image) {
            reason.clear();
        }
        return image;
    } catch (const std::bad_alloc&) {
        reason = "There is not enough memory to read it.";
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
