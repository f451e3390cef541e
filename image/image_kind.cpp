/*
 * Tells an image format from a file's first bytes and words the refusal when they match no format
 * that is read. Content and name are judged separately: signatureMatch compares bytes,
 * lowerExtension feeds the guess from the name, and the two meet only in the messages. A caller is
 * expected to try kindOfContent first; when that yields None, shorterThanSignature separates a
 * cut-off file from a foreign one, and unreadContentReason explains the latter. Nothing here opens
 * a file or keeps state between calls.
 */
#include "image/image_kind.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string_view>

namespace {

// What every file of each kind begins with; Netpbm's "P" is followed by a digit 1 to 6.
constexpr std::string_view PngSignature("\x89PNG\r\n\x1A\n", 8);
// The third byte is the 0xFF that opens the marker after start-of-image, so a head of just FF D8
// is a Prefix, not a Whole.
constexpr std::string_view JpegSignature("\xFF\xD8\xFF", 3);
// The four signatures differ in their first byte, so at most one can match and the order is free.
constexpr ImageKind ReadKinds[] = {ImageKind::Png, ImageKind::Jpeg, ImageKind::Bmp,
                                   ImageKind::Netpbm};

enum class Match { No, Prefix, Whole };

// Whether `head` begins with the kind's signature, or ends before it having matched so far.
Match signatureMatch(ImageKind kind, const unsigned char* head, std::size_t size) {
    std::string_view bytes;
    switch (kind) {
        case ImageKind::Png:
            bytes = PngSignature;
            break;
        case ImageKind::Jpeg:
            bytes = JpegSignature;
            break;
        case ImageKind::Bmp:
            bytes = "BM";
            break;
        // Netpbm has six signatures, so it is tested by hand; None also lands here, so a lone "P"
        // gives Prefix for it too.
        default:
            if (size == 0 || head[0] != 'P') {
                return Match::No;
            }
            if (size == 1) {
                return Match::Prefix;
            }
            return head[1] >= '1' && head[1] <= '6' ? Match::Whole : Match::No;
    }
    // Only the bytes both sides have are compared: a 4-byte head 89 50 4E 47 agrees with 4 of
    // PNG's 8 and gives Prefix. An empty head is No, not a Prefix of everything.
    const std::size_t compared = std::min(size, bytes.size());
    if (size == 0 || std::memcmp(head, bytes.data(), compared) != 0) {
        return Match::No;
    }
    return size < bytes.size() ? Match::Prefix : Match::Whole;
}

bool startsWith(const unsigned char* head, std::size_t size, std::string_view bytes) {
    return size >= bytes.size() && std::memcmp(head, bytes.data(), bytes.size()) == 0;
}

// The lower-cased text after the last dot of the file name, without the dot.
std::string lowerExtension(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    const std::size_t dot = path.find_last_of('.');
    // A dot before the last separator belongs to a folder: "pics.v2/photo" has no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
        return {};
    }
    std::string ext = path.substr(dot + 1);
    // Only A to Z are changed, so the result does not depend on the locale.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) {
        return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    });
    return ext;
}

// What a file of none of our kinds is, when its start tells: a few image formats people may
// well try, compressed data, or text. Empty when unknown.
std::string whatItIs(const unsigned char* head, std::size_t size) {
    const auto is = [&](std::string_view bytes) { return startsWith(head, size, bytes); };
    if (is("GIF87a") || is("GIF89a")) {
        return "a GIF image, a format that is not read";
    }
    // The lengths are explicit because the signatures contain a NUL, which would otherwise end
    // "MM\0*" after "MM".
    if (is(std::string_view("II*\0", 4)) || is(std::string_view("MM\0*", 4))) {
        return "a TIFF image, a format that is not read";
    }
    // RIFF also holds other media such as WAV; the type stands in bytes 8 to 11, hence the need
    // for 12 bytes before looking.
    if (is("RIFF") && size >= 12 && std::memcmp(head + 8, "WEBP", 4) == 0) {
        return "a WebP image, a format that is not read";
    }
    if (is("\x1F\x8B")) {
        return "gzip-compressed data";
    }
    // all_of is true for an empty range, so the size is tested first. A byte of 0x80 or above, as
    // in accented UTF-8, rules text out.
    const bool text = size > 0 && std::all_of(head, head + size, [](unsigned char c) {
                          return (c >= 0x20 && c < 0x7F) || c == '\t' || c == '\n' || c == '\r';
                      });
    return text ? "text" : "";
}

// How a file of this kind begins, for a file that does not.
std::string_view expectedStart(ImageKind kind) {
    switch (kind) {
        case ImageKind::Png:
            return "the PNG signature";
        case ImageKind::Jpeg:
            return "a JPEG start-of-image marker";
        case ImageKind::Bmp:
            return "\"BM\"";
        default:
            return "\"P1\" to \"P6\"";
    }
}

}  // namespace

ImageKind kindOfContent(const unsigned char* head, std::size_t size) {
    for (const ImageKind kind : ReadKinds) {
        if (signatureMatch(kind, head, size) == Match::Whole) {
            return kind;
        }
    }
    return ImageKind::None;
}

bool shorterThanSignature(ImageKind kind, const unsigned char* head, std::size_t size) {
    return signatureMatch(kind, head, size) == Match::Prefix;
}

ImageKind kindClaimedBy(const std::string& path) {
    const std::string ext = lowerExtension(path);
    if (ext == "png") {
        return ImageKind::Png;
    }
    if (ext == "jpg" || ext == "jpeg") {
        return ImageKind::Jpeg;
    }
    if (ext == "bmp") {
        return ImageKind::Bmp;
    }
    if (ext == "ppm" || ext == "pgm" || ext == "pnm" || ext == "pbm") {
        return ImageKind::Netpbm;
    }
    return ImageKind::None;
}

std::string kindName(ImageKind kind, const std::string& path) {
    switch (kind) {
        case ImageKind::Png:
            return "PNG";
        case ImageKind::Jpeg:
            return "JPEG";
        case ImageKind::Bmp:
            return "BMP";
        case ImageKind::Netpbm: {
            std::string ext = lowerExtension(path);
            if (kindClaimedBy(path) != ImageKind::Netpbm) {
                return "Netpbm";
            }
            // The check above leaves only lower-case ASCII letters here, so plain arithmetic is
            // enough: "ppm" becomes "PPM".
            std::transform(ext.begin(), ext.end(), ext.begin(),
                           [](char c) { return static_cast<char>(c - 'a' + 'A'); });
            return ext;
        }
        default:
            return "";
    }
}

std::string unreadContentReason(const std::string& path, const unsigned char* head,
                                std::size_t size) {
    const std::string name = "'" + std::filesystem::path(path).filename().string() + "'";
    const std::string what = whatItIs(head, size);
    const ImageKind claimed = kindClaimedBy(path);
    // The claim is taken as false without comparing again, so this must be called only after
    // kindOfContent returned None. A "photo.png" starting with GIF89a gives "'photo.png' is not a
    // PNG file: it holds a GIF image, a format that is not read."
    if (claimed != ImageKind::None) {
        const std::string kind = kindName(claimed, path);
        return name + " is not " + "a " + kind + " file: " +
               (what.empty() ? "it does not begin with " + std::string(expectedStart(claimed))
                             : "it holds " + what) +
               ".";
    }
    const std::string formats = "PNG, JPEG, BMP and Netpbm (PPM, PGM, PBM, PNM)";
    if (what.empty()) {
        return name + " is in none of the formats read: " + formats + ".";
    }
    return name + " holds " + what + "; the formats read are " + formats + ".";
}
