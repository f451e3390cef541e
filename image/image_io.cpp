// Image files: format choice, layout conversion, and the PNG and JPEG codecs.
//
// Everything is decoded and encoded in this process with libpng and libjpeg (BMP and PNM by our
// own readers). No general-purpose loader is used, because the usual ones download URL-like names
// or hand files they cannot decode to external converter programs, and texture names come from
// scene files. Both libraries get error handlers that neither print nor end the process: an error
// jumps back to the setjmp point of the function that drives the library, and the caller cleans up.
#include "image/image_io.h"

// clang-format off
#include <cstdio>  // before jpeglib.h, which needs FILE
#include <jpeglib.h>
#include <jerror.h>
// clang-format on
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <new>
#include <vector>

#include "image/image_readers.h"
#include "image/output_file.h"

bool withinPixelCap(std::int64_t width, std::int64_t height) {
    return width > 0 && height > 0 && width <= static_cast<std::int64_t>(MaxImagePixels) &&
           height <= static_cast<std::int64_t>(MaxImagePixels) &&
           static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) <= MaxImagePixels;
}

std::optional<Image> allocateImage(std::int64_t width, std::int64_t height) {
    if (!withinPixelCap(width, height)) {
        return std::nullopt;
    }
    Image image;
    image.width = static_cast<int>(width);
    image.height = static_cast<int>(height);
    image.pixels.reset(
        new (std::nothrow) unsigned char[static_cast<std::size_t>(width) * height * 3]);
    if (!image.pixels) {
        return std::nullopt;
    }
    return image;
}

namespace {

// ---- libpng ----

[[noreturn]] void pngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void pngWarning(png_structp, png_const_charp) {}

struct PngReader {
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::optional<Image> image;
    std::vector<png_bytep> rows;

    ~PngReader() {
        if (png) {
            png_destroy_read_struct(&png, &info, nullptr);
        }
    }
};

// Runs below decodePng's setjmp: holds no object that needs destruction, since a libpng error
// leaves this frame by longjmp.
void readPngBody(std::FILE* file, PngReader& r) {
    png_init_io(r.png, file);
    png_read_info(r.png, r.info);
    const png_uint_32 width = png_get_image_width(r.png, r.info);
    const png_uint_32 height = png_get_image_height(r.png, r.info);
    if (!withinPixelCap(width, height)) {
        png_error(r.png, "image too large");
    }
    // Ask for 8-bit RGB whatever the file holds: palettes expanded, grey spread over the three
    // channels, alpha dropped, 16-bit samples scaled down.
    png_set_scale_16(r.png);
    png_set_palette_to_rgb(r.png);
    png_set_expand_gray_1_2_4_to_8(r.png);
    png_set_gray_to_rgb(r.png);
    png_set_strip_alpha(r.png);
    png_set_interlace_handling(r.png);
    png_read_update_info(r.png, r.info);
    if (png_get_bit_depth(r.png, r.info) != 8 || png_get_channels(r.png, r.info) != 3 ||
        png_get_rowbytes(r.png, r.info) != static_cast<std::size_t>(width) * 3) {
        png_error(r.png, "unexpected layout");
    }
    r.image = allocateImage(width, height);
    if (!r.image) {
        png_error(r.png, "out of memory");
    }
    // The file's first row is the top one; point it at the program's last row.
    r.rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y) {
        r.rows[y] = &r.image->pixels[static_cast<std::size_t>(height - 1 - y) * width * 3];
    }
    png_read_image(r.png, r.rows.data());
    png_read_end(r.png, r.info);  // notes after the pixels join those before them
    png_textp texts = nullptr;
    const int count = png_get_text(r.png, r.info, &texts, nullptr);
    for (int k = 0; k < count; ++k) {
        r.image->notes.push_back({texts[k].key, std::string(texts[k].text, texts[k].text_length)});
    }
}

bool decodePng(std::FILE* file, PngReader& r) {
    r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngError, pngWarning);
    if (!r.png) {
        return false;
    }
    r.info = png_create_info_struct(r.png);
    if (!r.info) {
        return false;
    }
    if (setjmp(png_jmpbuf(r.png))) {
        return false;
    }
    readPngBody(file, r);
    return true;
}

std::optional<Image> readPng(std::FILE* file, std::uint64_t) {
    PngReader reader;
    if (!decodePng(file, reader)) {
        return std::nullopt;
    }
    return std::move(reader.image);
}

struct PngWriter {
    png_structp png = nullptr;
    png_infop info = nullptr;

    ~PngWriter() {
        if (png) {
            png_destroy_write_struct(&png, &info);
        }
    }
};

void writePngBody(std::FILE* file, png_structp png, png_infop info, const unsigned char* pixels,
                  int width, int height, std::vector<png_text>& texts) {
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!texts.empty()) {
        png_set_text(png, info, texts.data(), static_cast<int>(texts.size()));
    }
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {  // top row first: the program's last row
        png_write_row(png, pixels + static_cast<std::size_t>(height - 1 - y) * width * 3);
    }
    png_write_end(png, nullptr);
}

// The notes as libpng takes them; they point into `notes`.
std::vector<png_text> pngTexts(const std::vector<ImageNote>& notes) {
    std::vector<png_text> texts(notes.size());
    for (std::size_t k = 0; k < notes.size(); ++k) {
        texts[k].compression = PNG_TEXT_COMPRESSION_NONE;
        texts[k].key = const_cast<char*>(notes[k].keyword.c_str());
        texts[k].text = const_cast<char*>(notes[k].text.c_str());
        texts[k].text_length = notes[k].text.size();
    }
    return texts;
}

// `texts` is made by the caller: nothing that needs destruction may live under the setjmp point.
bool writePng(std::FILE* file, const unsigned char* pixels, int width, int height,
              std::vector<png_text>& texts) {
    PngWriter w;
    w.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, pngError, pngWarning);
    if (!w.png) {
        return false;
    }
    w.info = png_create_info_struct(w.png);
    if (!w.info) {
        return false;
    }
    if (setjmp(png_jmpbuf(w.png))) {
        return false;
    }
    writePngBody(file, w.png, w.info, pixels, width, height, texts);
    return true;
}

// ---- libjpeg ----

struct JpegErrors {
    jpeg_error_mgr manager;  // first, so libjpeg's pointer to it is a pointer to the whole
    std::jmp_buf jump;
    bool truncated = false;
};

[[noreturn]] void jpegError(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->jump, 1);
}

// Warnings are not printed. Running out of data is remembered: libjpeg pads a truncated file
// with grey and carries on, but such a file counts as unreadable.
void jpegMessage(j_common_ptr info, int level) {
    if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF) {
        reinterpret_cast<JpegErrors*>(info->err)->truncated = true;
    }
}

void jpegOutput(j_common_ptr) {}

void installJpegErrors(JpegErrors& errors) {
    jpeg_std_error(&errors.manager);
    errors.manager.error_exit = jpegError;
    errors.manager.emit_message = jpegMessage;
    errors.manager.output_message = jpegOutput;
}

struct JpegReader {
    jpeg_decompress_struct info{};  // zeroed, so destroying it is safe at any stage
    JpegErrors errors;
    std::optional<Image> image;
    std::vector<unsigned char> row;

    ~JpegReader() { jpeg_destroy_decompress(&info); }
};

// CMYK as Adobe writes it stores inverted inks (255 = no ink); others store plain inks.
void cmykToRgb(const unsigned char* in, unsigned char* out, JDIMENSION width, bool inverted) {
    for (JDIMENSION x = 0; x < width; ++x, in += 4, out += 3) {
        const unsigned k = inverted ? in[3] : 255u - in[3];
        for (int c = 0; c < 3; ++c) {
            const unsigned ink = inverted ? in[c] : 255u - in[c];
            out[c] = static_cast<unsigned char>((ink * k + 127) / 255);
        }
    }
}

// Runs below decodeJpeg's setjmp; see readPngBody.
void readJpegBody(std::FILE* file, JpegReader& r) {
    jpeg_decompress_struct& info = r.info;
    jpeg_stdio_src(&info, file);
    jpeg_read_header(&info, TRUE);
    if (!withinPixelCap(info.image_width, info.image_height)) {
        ERREXIT(&info, JERR_IMAGE_TOO_BIG);
    }
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;  // grey is spread over RGB by libjpeg
    jpeg_start_decompress(&info);
    const int components = cmyk ? 4 : 3;
    if (info.output_components != components || info.output_width != info.image_width ||
        info.output_height != info.image_height) {
        ERREXIT(&info, JERR_CONVERSION_NOTIMPL);
    }
    const JDIMENSION width = info.output_width;
    const JDIMENSION height = info.output_height;
    r.image = allocateImage(width, height);
    if (!r.image) {
        ERREXIT1(&info, JERR_OUT_OF_MEMORY, 0);
    }
    r.row.resize(static_cast<std::size_t>(width) * 4);
    while (info.output_scanline < height) {
        unsigned char* target =
            &r.image
                 ->pixels[static_cast<std::size_t>(height - 1 - info.output_scanline) * width * 3];
        JSAMPROW row = cmyk ? r.row.data() : target;
        // Stop at the first sign of truncation: the rest would only be grey padding, and a
        // short file claiming a large picture would otherwise cost a whole decode.
        if (jpeg_read_scanlines(&info, &row, 1) != 1 || r.errors.truncated) {
            ERREXIT(&info, JERR_INPUT_EOF);
        }
        if (cmyk) {
            cmykToRgb(r.row.data(), target, width, info.saw_Adobe_marker);
        }
    }
    jpeg_finish_decompress(&info);
}

bool decodeJpeg(std::FILE* file, JpegReader& r) {
    installJpegErrors(r.errors);
    r.info.err = &r.errors.manager;
    if (setjmp(r.errors.jump)) {
        return false;
    }
    jpeg_create_decompress(&r.info);
    readJpegBody(file, r);
    return !r.errors.truncated;
}

std::optional<Image> readJpeg(std::FILE* file, std::uint64_t) {
    JpegReader reader;
    if (!decodeJpeg(file, reader)) {
        return std::nullopt;
    }
    return std::move(reader.image);
}

struct JpegWriter {
    jpeg_compress_struct info{};
    JpegErrors errors;
    std::vector<unsigned char> row;

    ~JpegWriter() { jpeg_destroy_compress(&info); }
};

void writeJpegBody(std::FILE* file, JpegWriter& w, const unsigned char* pixels, int width,
                   int height, int quality) {
    jpeg_compress_struct& info = w.info;
    jpeg_stdio_dest(&info, file);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    // libjpeg wants writable rows; copy each one (top first) instead of casting away const.
    w.row.resize(static_cast<std::size_t>(width) * 3);
    while (info.next_scanline < info.image_height) {
        const unsigned char* source =
            pixels +
            static_cast<std::size_t>(height - 1 - static_cast<int>(info.next_scanline)) * width * 3;
        std::copy(source, source + w.row.size(), w.row.begin());
        JSAMPROW row = w.row.data();
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
}

bool writeJpeg(std::FILE* file, const unsigned char* pixels, int width, int height, int quality) {
    JpegWriter w;
    installJpegErrors(w.errors);
    w.info.err = &w.errors.manager;
    if (setjmp(w.errors.jump)) {
        return false;
    }
    jpeg_create_compress(&w.info);
    writeJpegBody(file, w, pixels, width, height, quality);
    return true;
}

// ---- format choice ----

using Decoder = std::optional<Image> (*)(std::FILE*, std::uint64_t);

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
    const Decoder decode = decoderFor(path);
    if (!decode) {
        return std::nullopt;
    }
    // Only regular files: a directory would read as an error, a FIFO would block forever.
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        return std::nullopt;
    }
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error) {
        return std::nullopt;
    }
    const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        return std::nullopt;
    }
    try {
        return decode(file.get(), size);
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
        std::vector<png_text> texts = pngTexts(notes);
        const bool written = jpeg ? writeJpeg(out.file(), pixels, width, height, jpegQuality)
                                  : writePng(out.file(), pixels, width, height, texts);
        return written && out.commit();
    } catch (const std::bad_alloc&) {
        return false;
    }
}
