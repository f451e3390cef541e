// The Netpbm family: P1/P4 bitmaps, P2/P5 grey maps and P3/P6 pixmaps, in ASCII or binary, with
// up to 16 bits per sample. Only the first image of a multi-image file is read.
#include <cctype>
#include <cstdint>
#include <vector>

#include "image/image_codecs.h"

namespace {

constexpr std::uint32_t MaxSampleValue = 65535;

bool isSpace(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Returns the next character that is neither white space nor part of a '#' comment.
int nextSignificant(std::FILE* file) {
    int c = std::getc(file);
    for (;;) {
        if (c == '#') {
            while (c != '\n' && c != '\r' && c != EOF) {
                c = std::getc(file);
            }
        } else if (isSpace(c)) {
            c = std::getc(file);
        } else {
            return c;
        }
    }
}

// Reads a decimal number no larger than limit; the character after it is left unread.
bool readNumber(std::FILE* file, std::uint64_t limit, std::uint32_t& value) {
    int c = nextSignificant(file);
    if (!std::isdigit(c)) {
        return false;
    }
    std::uint64_t v = 0;
    while (std::isdigit(c)) {
        v = v * 10 + static_cast<std::uint64_t>(c - '0');
        if (v > limit) {
            return false;
        }
        c = std::getc(file);
    }
    std::ungetc(c, file);
    value = static_cast<std::uint32_t>(v);
    return true;
}

struct PnmHeader {
    int type = 0;  // the digit after 'P'
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t maxValue = 1;
    int channels = 1;

    bool binary() const { return type >= 4; }
    bool bitmap() const { return type == 1 || type == 4; }
    int bytesPerSample() const { return maxValue > 255 ? 2 : 1; }
};

std::optional<PnmHeader> readHeader(std::FILE* file) {
    PnmHeader h;
    if (std::getc(file) != 'P') {
        return std::nullopt;
    }
    h.type = std::getc(file) - '0';
    if (h.type < 1 || h.type > 6) {
        return std::nullopt;
    }
    h.channels = h.type == 3 || h.type == 6 ? 3 : 1;
    if (!readNumber(file, MaxReadImagePixels, h.width) ||
        !readNumber(file, MaxReadImagePixels, h.height)) {
        return std::nullopt;
    }
    if (!h.bitmap() && (!readNumber(file, MaxSampleValue, h.maxValue) || h.maxValue == 0)) {
        return std::nullopt;
    }
    // Exactly one white-space character ends the header; binary samples start right after it.
    if (!isSpace(std::getc(file))) {
        return std::nullopt;
    }
    return h;
}

// Smallest number of bytes the raster can occupy, to refuse a short file before allocating.
std::uint64_t minimumRasterBytes(const PnmHeader& h) {
    const std::uint64_t pixels = static_cast<std::uint64_t>(h.width) * h.height;
    if (h.type == 4) {
        return (h.width + 7ull) / 8 * h.height;
    }
    if (h.binary()) {
        return pixels * h.channels * h.bytesPerSample();
    }
    return pixels * h.channels;  // at least one digit per ASCII sample
}

unsigned char scaleSample(std::uint32_t value, std::uint32_t maxValue) {
    return static_cast<unsigned char>((static_cast<std::uint64_t>(value) * 255 + maxValue / 2) /
                                      maxValue);
}

// Reads one file row (top first) as samples in 0..maxValue; bitmaps give 1 for black.
bool readRowSamples(std::FILE* file, const PnmHeader& h, std::vector<unsigned char>& raw,
                    std::vector<std::uint32_t>& samples) {
    const std::size_t count = static_cast<std::size_t>(h.width) * h.channels;
    if (h.type == 1) {
        for (std::size_t i = 0; i < count; ++i) {
            const int c = nextSignificant(file);
            if (c != '0' && c != '1') {
                return false;
            }
            samples[i] = static_cast<std::uint32_t>(c - '0');
        }
        return true;
    }
    if (!h.binary()) {
        for (std::size_t i = 0; i < count; ++i) {
            if (!readNumber(file, h.maxValue, samples[i])) {
                return false;
            }
        }
        return true;
    }
    if (std::fread(raw.data(), 1, raw.size(), file) != raw.size()) {
        return false;
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (h.type == 4) {
            samples[i] = (raw[i >> 3] >> (7 - (i & 7))) & 1u;
        } else if (h.bytesPerSample() == 2) {
            samples[i] = static_cast<std::uint32_t>(raw[2 * i] << 8 | raw[2 * i + 1]);  // MSB first
        } else {
            samples[i] = raw[i];
        }
        if (samples[i] > h.maxValue) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::optional<Image> readPnm(std::FILE* file, std::uint64_t fileSize, std::string& reason) {
    const std::optional<PnmHeader> header = readHeader(file);
    if (!header) {
        return std::nullopt;
    }
    const PnmHeader& h = *header;
    const long position = std::ftell(file);
    if (!withinPixelCap(h.width, h.height)) {
        reason = tooLargeReason(h.width, h.height);
        return std::nullopt;
    }
    if (position < 0) {
        return std::nullopt;
    }
    if (static_cast<std::uint64_t>(position) > fileSize ||
        minimumRasterBytes(h) > fileSize - static_cast<std::uint64_t>(position)) {
        reason = cutShortReason(h.width, h.height);
        return std::nullopt;
    }
    std::optional<Image> image = allocateImage(h.width, h.height);
    if (!image) {
        return std::nullopt;
    }
    const std::size_t rawBytes =
        h.type == 4 ? (h.width + 7u) / 8
                    : static_cast<std::size_t>(h.width) * h.channels * h.bytesPerSample();
    std::vector<unsigned char> raw(h.binary() ? rawBytes : 0);
    std::vector<std::uint32_t> samples(static_cast<std::size_t>(h.width) * h.channels);
    for (std::uint32_t y = 0; y < h.height; ++y) {
        if (!readRowSamples(file, h, raw, samples)) {
            // Running out of file (ASCII samples take more than the minimum) is being cut short;
            // anything else is a bad sample.
            if (std::feof(file)) {
                reason = cutShortReason(h.width, h.height);
            }
            return std::nullopt;
        }
        // The file stores the top row first; grey spreads over red, green and blue.
        unsigned char* out =
            &image->pixels[static_cast<std::size_t>(h.height - 1 - y) * h.width * 3];
        for (std::uint32_t x = 0; x < h.width; ++x, out += 3) {
            for (int c = 0; c < 3; ++c) {
                const std::uint32_t s = samples[x * h.channels + (h.channels == 3 ? c : 0)];
                out[c] = h.bitmap() ? (s ? 0 : 255) : scaleSample(s, h.maxValue);
            }
        }
    }
    return image;
}
