// Windows bitmaps: uncompressed 1, 4 and 8 bit palette images and 16, 24 and 32 bit direct colour,
// with or without bit-field masks. Run-length and embedded JPEG/PNG bitmaps are not read.
#include <array>
#include <bit>
#include <climits>
#include <cstdint>
#include <vector>

#include "image/image_codecs.h"

namespace {

// Decodes a bitmap front to back in one pass over its rows. readBmp has readHeader gather the
// layout into a BmpHeader, checks bit depth, size and file length against it, loads a palette for
// depths up to 8, then reads one row at a time and lets decodeRow turn it into RGB. The order
// matters: the later steps rely on those checks for their shifts, products and buffer sizes.
// Failures return nothing, and only size and cut-short refusals fill in the reason.
constexpr std::uint32_t CompressionNone = 0;
constexpr std::uint32_t CompressionBitFields = 3;
constexpr std::uint32_t CompressionAlphaBitFields = 6;
constexpr std::uint32_t CoreHeaderSize = 12;
constexpr std::uint32_t InfoHeaderSize = 40;

std::uint16_t le16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

// Each byte is widened before its shift, since a byte of 0x80 or more moved up 24 places would not
// fit a signed int.
std::uint32_t le32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// fseek takes a long, which is 32 bits on some platforms, so a larger offset fails here instead of
// being narrowed to a wrong position.
bool seekTo(std::FILE* file, std::uint64_t offset) {
    return offset <= static_cast<std::uint64_t>(LONG_MAX) &&
           std::fseek(file, static_cast<long>(offset), SEEK_SET) == 0;
}

// A short read counts as failure, though `out` may by then be partly filled.
bool readAt(std::FILE* file, std::uint64_t offset, unsigned char* out, std::size_t count) {
    return seekTo(file, offset) && std::fread(out, 1, count, file) == count;
}

// One colour channel of a 16 or 32 bit pixel, selected by a bit mask and scaled to 0..255.
class MaskChannel {
public:
    // A zero mask gets shift 0 because countr_zero would give 32, too far to shift a 32-bit value.
    // max_ is computed from shift_, so the members must stay declared in this order.
    explicit MaskChannel(std::uint32_t mask)
        : mask_(mask), shift_(mask ? std::countr_zero(mask) : 0), max_(mask >> shift_) {}

    unsigned char operator()(std::uint32_t pixel) const {
        // An empty mask means the channel is absent: it reads as 0, and the division below is
        // avoided.
        if (max_ == 0) {
            return 0;
        }
        const std::uint64_t value = (pixel & mask_) >> shift_;  // never above max_
        // Adding half of max_ rounds to nearest. With mask 0x03E0, max_ is 31, so a value of 16
        // gives (4080 + 15) / 31 = 132, and 31 gives 255. The 64-bit product leaves room for masks
        // up to 32 bits wide.
        return static_cast<unsigned char>((value * 255 + max_ / 2) / max_);
    }

private:
    std::uint32_t mask_;
    int shift_;
    std::uint32_t max_;
};

struct BmpHeader {
    std::uint64_t dataOffset = 0;
    std::uint64_t paletteOffset = 0;
    // Sides are kept in 64 bits so that negating the lowest 32-bit height cannot overflow.
    std::int64_t width = 0;
    std::int64_t height = 0;  // negative for rows stored top first
    int bitsPerPixel = 0;
    std::uint32_t compression = CompressionNone;
    std::uint32_t colorsUsed = 0;
    bool coreHeader = false;  // the old 12-byte header: 3-byte palette entries
    std::array<std::uint32_t, 3> masks{};
};

// Reads the fields by their fixed positions and refuses unknown header sizes and compressions. Bit
// depth and sides are passed on unchecked, except that bit-field masks require 16 or 32 bits;
// readBmp must check the rest before using them.
std::optional<BmpHeader> readHeader(std::FILE* file) {
    std::array<unsigned char, 18> head{};
    if (!readAt(file, 0, head.data(), head.size()) || head[0] != 'B' || head[1] != 'M') {
        return std::nullopt;
    }
    BmpHeader h;
    h.dataOffset = le32(&head[10]);
    const std::uint32_t infoSize = le32(&head[14]);
    // The info header starts at byte 14 and the palette follows it, so the header's own stated
    // size locates the palette even when it is longer than the 40 bytes read here.
    h.paletteOffset = 14 + static_cast<std::uint64_t>(infoSize);
    std::array<unsigned char, InfoHeaderSize> info{};
    if (infoSize == CoreHeaderSize) {
        if (!readAt(file, 14, info.data(), CoreHeaderSize)) {
            return std::nullopt;
        }
        h.coreHeader = true;
        // These fields are unsigned 16-bit, so a core header cannot ask for rows stored top first.
        h.width = le16(&info[4]);
        h.height = le16(&info[6]);
        h.bitsPerPixel = le16(&info[10]);
    } else if (infoSize >= InfoHeaderSize) {
        if (!readAt(file, 14, info.data(), InfoHeaderSize)) {
            return std::nullopt;
        }
        // Going through int32 keeps the sign, which for the height carries the row order.
        h.width = static_cast<std::int32_t>(le32(&info[4]));
        h.height = static_cast<std::int32_t>(le32(&info[8]));
        h.bitsPerPixel = le16(&info[14]);
        h.compression = le32(&info[16]);
        h.colorsUsed = le32(&info[32]);
    } else {
        return std::nullopt;
    }
    // Default masks: 5-5-5 for 16 bits, B-G-R-x bytes for 32 bits.
    if (h.bitsPerPixel == 16) {
        h.masks = {0x7C00, 0x03E0, 0x001F};
    } else if (h.bitsPerPixel == 32) {
        h.masks = {0xFF0000, 0x00FF00, 0x0000FF};
    }
    if (h.compression == CompressionBitFields || h.compression == CompressionAlphaBitFields) {
        // Right after the 40-byte header, whether inside a longer header or following it.
        std::array<unsigned char, 12> masks{};
        if (h.bitsPerPixel != 16 && h.bitsPerPixel != 32) {
            return std::nullopt;
        }
        if (!readAt(file, 14 + InfoHeaderSize, masks.data(), masks.size())) {
            return std::nullopt;
        }
        h.masks = {le32(&masks[0]), le32(&masks[4]), le32(&masks[8])};
    } else if (h.compression != CompressionNone) {
        return std::nullopt;
    }
    return h;
}

using Palette = std::array<std::array<unsigned char, 3>, 256>;

// Palette entries are stored blue, green, red (and a spare byte unless the header is the core one).
// Entries the file does not list stay black.
bool readPalette(std::FILE* file, const BmpHeader& h, Palette& palette) {
    palette = {};
    // Needs a depth of 1 to 8, which readBmp ensures; the count then fits the 256 entries of
    // Palette.
    const std::uint32_t full = 1u << h.bitsPerPixel;
    // A count of 0, or one at or above the full size, means a full palette. At 4 bits, 10 used
    // colours read 10 entries, while 0 or 500 read 16.
    const std::uint32_t count = h.colorsUsed != 0 && h.colorsUsed < full ? h.colorsUsed : full;
    const std::size_t entrySize = h.coreHeader ? 3 : 4;
    std::vector<unsigned char> raw(count * entrySize);
    if (!readAt(file, h.paletteOffset, raw.data(), raw.size())) {
        return false;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        const unsigned char* e = &raw[i * entrySize];
        palette[i] = {e[2], e[1], e[0]};
    }
    return true;
}

void decodeRow(const BmpHeader& h, const Palette& palette, const unsigned char* in,
               unsigned char* out) {
    const MaskChannel red(h.masks[0]), green(h.masks[1]), blue(h.masks[2]);
    for (std::int64_t x = 0; x < h.width; ++x, out += 3) {
        std::uint32_t index = 0;
        switch (h.bitsPerPixel) {
            case 1:
                // The leftmost pixel is the highest bit: x = 10 reads byte 1, shifted down by 5.
                index = (in[x >> 3] >> (7 - (x & 7))) & 1u;
                break;
            case 4:
                // Even pixels sit in the high half of the byte, odd ones in the low half.
                index = (in[x >> 1] >> ((x & 1) ? 0 : 4)) & 15u;
                break;
            case 8:
                index = in[x];
                break;
            case 16:
            case 32: {
                const std::uint32_t pixel =
                    h.bitsPerPixel == 16 ? le16(&in[x * 2]) : le32(&in[x * 4]);
                out[0] = red(pixel);
                out[1] = green(pixel);
                out[2] = blue(pixel);
                // Continues the pixel loop, skipping the palette lookup below, which only indexed
                // depths need.
                continue;
            }
            default: {  // 24 bits: blue, green, red
                const unsigned char* p = &in[x * 3];
                out[0] = p[2];
                out[1] = p[1];
                out[2] = p[0];
                continue;
            }
        }
        out[0] = palette[index][0];
        out[1] = palette[index][1];
        out[2] = palette[index][2];
    }
}

}  // namespace

std::optional<Image> readBmp(std::FILE* file, std::uint64_t fileSize, std::string& reason) {
    const std::optional<BmpHeader> header = readHeader(file);
    if (!header) {
        return std::nullopt;
    }
    const BmpHeader& h = *header;
    const int bpp = h.bitsPerPixel;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) {
        return std::nullopt;
    }
    const std::int64_t rows = h.height < 0 ? -h.height : h.height;
    // Size checks before any allocation: the pixel cap, then the file must hold every row.
    if (!withinPixelCap(h.width, rows)) {
        reason = tooLargeReason(h.width, rows);
        return std::nullopt;
    }
    // Rows are padded to a multiple of 4 bytes: 5 pixels of 24 bits are 120 bits, giving 151 / 32
    // = 4 words, or 16 bytes.
    const std::uint64_t rowBytes = (static_cast<std::uint64_t>(h.width) * bpp + 31) / 32 * 4;
    // The offset is compared first, as the unsigned subtraction would wrap if it lay past the end.
    // The pixel cap already keeps rowBytes * rows well within 64 bits.
    if (h.dataOffset > fileSize || rowBytes * rows > fileSize - h.dataOffset) {
        reason = cutShortReason(h.width, rows);
        return std::nullopt;
    }
    Palette palette{};
    if (bpp <= 8 && !readPalette(file, h, palette)) {
        return std::nullopt;
    }
    std::optional<Image> image = allocateImage(h.width, rows);
    if (!image) {
        return std::nullopt;
    }
    std::vector<unsigned char> row(rowBytes);
    // One seek is enough: each read takes a whole padded row and so ends where the next begins.
    if (!seekTo(file, h.dataOffset)) {
        return std::nullopt;
    }
    // Bitmaps normally store the bottom row first, like the program layout.
    for (std::int64_t r = 0; r < rows; ++r) {
        if (std::fread(row.data(), 1, row.size(), file) != row.size()) {
            reason = cutShortReason(h.width, rows);  // the file shrank since it was measured
            return std::nullopt;
        }
        // For a top-first file of 3 rows, rows 0, 1, 2 land in 2, 1, 0.
        const std::int64_t target = h.height > 0 ? r : rows - 1 - r;
        decodeRow(h, palette, row.data(), &image->pixels[target * h.width * 3]);
    }
    return image;
}
