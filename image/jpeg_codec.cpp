// JPEG files through libjpeg: greyscale, colour and CMYK files read as RGB, RGB written with a
// quality. libjpeg's error handler neither prints nor ends the process: an error jumps back to
// the setjmp point of the function that drives the library, and the caller cleans up.
// clang-format off
#include <cstdio>  // before jpeglib.h, which needs FILE
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include <algorithm>
#include <csetjmp>
#include <vector>

#include "image/image_codecs.h"

namespace {

struct JpegErrors {
    jpeg_error_mgr manager;  // first, so libjpeg's pointer to it is a pointer to the whole
    std::jmp_buf jump;
    bool truncated = false;
};

[[noreturn]] void jpegError(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->jump, 1);
}

// Warnings are not printed. Running out of data ends the decoding at once, as an error: libjpeg
// would pad the rest of the picture with grey and carry on, so a few hundred bytes declaring a
// huge picture would cost the whole decode (and, for a progressive file, the whole coefficient
// buffer) before the truncation could be seen. The data runs out either at the end of the file
// (JWRN_JPEG_EOF) or at a marker met inside the entropy-coded data (JWRN_HIT_MARKER).
void jpegMessage(j_common_ptr info, int level) {
    const int code = info->err->msg_code;
    if (level < 0 && (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER)) {
        JpegErrors* errors = reinterpret_cast<JpegErrors*>(info->err);
        errors->truncated = true;
        std::longjmp(errors->jump, 1);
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
    bool tooLarge = false;  // the size declared is beyond MaxReadImagePixels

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
        r.tooLarge = true;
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
        if (jpeg_read_scanlines(&info, &row, 1) != 1) {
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
    return true;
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

}  // namespace

std::optional<Image> readJpeg(std::FILE* file, std::uint64_t, std::string& reason) {
    JpegReader reader;
    if (!decodeJpeg(file, reader)) {
        if (reader.tooLarge) {
            reason = tooLargeReason(reader.info.image_width, reader.info.image_height);
        } else if (reader.errors.truncated) {
            reason = cutShortReason(reader.info.image_width, reader.info.image_height);
        }
        return std::nullopt;
    }
    return std::move(reader.image);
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
