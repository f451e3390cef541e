// PNG files through libpng: any PNG read as 8-bit RGB with its text notes, and 8-bit RGB
// written with notes. libpng's error handlers neither print nor end the process: an error jumps
// back to the setjmp point of the function that drives the library, and the caller cleans up.
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "image/image_codecs.h"

namespace {

[[noreturn]] void pngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void pngWarning(png_structp, png_const_charp) {}

struct PngReader {
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::FILE* file = nullptr;
    std::uint64_t fileSize = 0;
    bool cutShort = false;  // the file, or its image data, ended before what it declares
    bool rowsRead = false;  // every row is in `image`
    bool tooLarge = false;  // the size declared is beyond MaxReadImagePixels
    std::optional<Image> image;
    std::vector<png_bytep> rows;

    ~PngReader() {
        if (png) {
            png_destroy_read_struct(&png, &info, nullptr);
        }
    }
};

// Largest buffer for one chunk other than the image data (and for a compressed note once
// inflated) that a file of `fileSize` bytes may make libpng allocate, and clear, before the
// chunk is read: 8 MB (libpng's stock default, which Debian's build leaves unlimited) or the
// file's size. A chunk declaring more than that runs past the end of the file.
std::uint64_t chunkLimit(std::uint64_t fileSize) {
    return std::max<std::uint64_t>(fileSize, 8000000);
}

// libpng's errors while reading. The image data running out before the rows do (its chunks end,
// or the compressed stream inside them does) marks the file as cut short.
[[noreturn]] void pngReadError(png_structp png, png_const_charp message) {
    if (std::strcmp(message, "Not enough image data") == 0) {
        static_cast<PngReader*>(png_get_error_ptr(png))->cutShort = true;
    }
    png_longjmp(png, 1);
}

// libpng's warnings while reading are not printed. A chunk longer than chunkLimit, which libpng
// only warns about before allocating and clearing its whole length, runs past the end of the
// file: the file is cut short, and reading stops there.
void pngReadWarning(png_structp png, png_const_charp message) {
    if (std::strstr(message, "chunk data is too large") != nullptr) {
        static_cast<PngReader*>(png_get_error_ptr(png))->cutShort = true;
        png_longjmp(png, 1);
    }
}

// Reads the file as libpng's own stdio reader does, noting when the file itself ends early.
void pngRead(png_structp png, png_bytep data, std::size_t length) {
    PngReader* r = static_cast<PngReader*>(png_get_io_ptr(png));
    if (std::fread(data, 1, length, r->file) != length) {
        r->cutShort = true;
        png_error(png, "Read Error");
    }
}

// Runs below decodePng's setjmp: holds no object that needs destruction, since a libpng error
// leaves this frame by longjmp.
void readPngBody(PngReader& r) {
    png_set_read_fn(r.png, &r, pngRead);
    png_set_chunk_malloc_max(r.png, static_cast<png_alloc_size_t>(chunkLimit(r.fileSize)));
    png_read_info(r.png, r.info);
    const png_uint_32 width = png_get_image_width(r.png, r.info);
    const png_uint_32 height = png_get_image_height(r.png, r.info);
    if (!withinPixelCap(width, height)) {
        r.tooLarge = true;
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
    r.rowsRead = true;
    png_read_end(r.png, r.info);  // notes after the pixels join those before them
    png_textp texts = nullptr;
    const int count = png_get_text(r.png, r.info, &texts, nullptr);
    for (int k = 0; k < count; ++k) {
        r.image->notes.push_back({texts[k].key, std::string(texts[k].text, texts[k].text_length)});
    }
}

bool decodePng(PngReader& r) {
    r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &r, pngReadError, pngReadWarning);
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
    readPngBody(r);
    return true;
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
bool encodePng(std::FILE* file, const unsigned char* pixels, int width, int height,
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

}  // namespace

std::optional<Image> readPng(std::FILE* file, std::uint64_t fileSize, std::string& reason) {
    PngReader reader;
    reader.file = file;
    reader.fileSize = fileSize;
    if (!decodePng(reader)) {
        if (reader.tooLarge) {
            reason = tooLargeReason(png_get_image_width(reader.png, reader.info),
                                    png_get_image_height(reader.png, reader.info));
        } else if (reader.cutShort && reader.rowsRead) {
            reason = "The file is cut short after its last row.";
        } else if (reader.cutShort) {
            // Nought for a file that ends before its header gives a size: no size is named.
            reason =
                cutShortReason(reader.info ? png_get_image_width(reader.png, reader.info) : 0,
                               reader.info ? png_get_image_height(reader.png, reader.info) : 0);
        }
        return std::nullopt;
    }
    return std::move(reader.image);
}

bool writePng(std::FILE* file, const unsigned char* pixels, int width, int height,
              const std::vector<ImageNote>& notes) {
    std::vector<png_text> texts = pngTexts(notes);
    return encodePng(file, pixels, width, height, texts);
}
