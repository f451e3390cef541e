/*
 * Tests reading and writing of PNG, JPEG, BMP and Netpbm pictures, including the exact reasons
 * given for refused files. Input comes from the writer under test, from libpng and libjpeg called
 * directly, from hand-built bytes and from stored fuzz inputs, so that a mistake shared by reader
 * and writer does not cancel itself out. Expected pixels are in the program's layout, bottom row
 * first, while most file formats store the top row first. Tests that touch files each work in a
 * temporary directory of their own, whose listing also shows whether a write left anything behind.
 */
#include "image/image_io.h"

#include <png.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>
// clang-format off
#include <cstdio>  // before jpeglib.h, which needs FILE
#include <jpeglib.h>
// clang-format on
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include "image/image_codecs.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<unsigned char>;

// A fresh directory under the system temp directory, removed with everything in it.
class TempDir {
public:
    TempDir() {
        // The process id keeps test processes running at the same time apart, and the counter
        // keeps directories within one process apart.
        static int counter = 0;
        path_ = fs::temp_directory_path() /
                ("ray_image_io_" + std::to_string(::getpid()) + "_" + std::to_string(++counter));
        // An earlier process with the same id may have left a directory of this name, and tests
        // count on starting with an empty one.
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~TempDir() {
        // The overload taking an error code does not throw on a failed removal, which matters in a
        // destructor.
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    std::string file(const std::string& name) const { return (path_ / name).string(); }
    // Names come in no particular order and without descending into subdirectories. The tests
    // therefore compare the list only when they expect one entry or none.
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(path_)) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }

private:
    fs::path path_;
};

void writeFile(const std::string& path, const Bytes& bytes) {
    // Opening truncates an existing file, and the stream's destructor flushes and closes it, so
    // the content is complete when the function returns.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

void writeFile(const std::string& path, const std::string& text) {
    writeFile(path, Bytes(text.begin(), text.end()));
}

// A file that cannot be opened gives an empty result, the same as an empty file.
Bytes readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Bytes pixelsOf(const Image& image) {
    // Relies on rows being packed, three bytes a pixel with no padding between them.
    return Bytes(image.pixels.get(),
                 image.pixels.get() + static_cast<std::size_t>(image.width) * image.height * 3);
}

// The 2 x 2 test picture in the program layout (bottom row first):
// bottom-left red, bottom-right green, top-left blue, top-right white.
const Bytes Quad = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};

// The same picture as a file stores it, top row first.
const Bytes QuadTopFirst = {0, 0, 255, 255, 255, 255, 255, 0, 0, 0, 255, 0};

// Decodes a PNG with libpng's own simple reader, rows top first, as an independent witness.
Bytes decodePngTopFirst(const std::string& path, int& width, int& height) {
    png_image image{};
    // libpng's simplified interface requires the version to be set before any other call on the
    // structure.
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        return {};
    }
    // Set between the two read calls, this asks libpng to convert whatever the file holds to 8-bit
    // RGB. On failure the result is empty and width and height keep the caller's values.
    image.format = PNG_FORMAT_RGB;
    Bytes pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        return {};
    }
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    return pixels;
}

// The quantisation tables of a baseline JPEG, in file order.
std::vector<Bytes> quantTables(const Bytes& jpeg) {
    std::vector<Bytes> tables;
    // Starts at 2 to step over the start-of-image marker. Each segment is then 0xFF, a marker byte
    // and a big-endian length that counts its own two bytes but not the marker, hence the step of
    // 2 + length.
    for (std::size_t i = 2; i + 4 <= jpeg.size();) {
        if (jpeg[i] != 0xFF) {
            break;
        }
        const unsigned marker = jpeg[i + 1];
        const std::size_t length = static_cast<std::size_t>(jpeg[i + 2] << 8 | jpeg[i + 3]);
        if (marker == 0xDA) {  // start of scan: no more tables
            break;
        }
        if (marker == 0xDB) {
            // A segment may hold several tables, each one byte of precision and number followed by
            // 64 one-byte steps. A segment with one table has length 67, so p = i + 4 passes the
            // test with i + 69 <= i + 69 and the next p does not.
            for (std::size_t p = i + 4; p + 65 <= i + 2 + length; p += 65) {
                tables.emplace_back(jpeg.begin() + static_cast<long>(p + 1),
                                    jpeg.begin() + static_cast<long>(p + 65));
            }
        }
        i += 2 + length;
    }
    return tables;
}

// Encodes a flat 16 x 16 JPEG of one colour in the given colour space, straight with libjpeg.
void writeFlatJpeg(const std::string& path, J_COLOR_SPACE space, const Bytes& colour) {
    const int size = 16;
    const int components = static_cast<int>(colour.size());
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    // The error handler must be in place before jpeg_create_compress, which can already report
    // errors through it.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    jpeg_stdio_dest(&info, file);
    info.image_width = size;
    info.image_height = size;
    info.input_components = components;
    info.in_color_space = space;
    // The defaults are chosen from in_color_space, so that has to be set first; they also reset
    // the quality tables, so jpeg_set_quality has to come after.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 100, TRUE);
    jpeg_start_compress(&info, TRUE);
    Bytes row;
    // All rows are alike, so one row is built and handed to libjpeg again for each scanline.
    for (int x = 0; x < size; ++x) {
        row.insert(row.end(), colour.begin(), colour.end());
    }
    while (info.next_scanline < info.image_height) {
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::fclose(file);
}

// Big-endian, as PNG stores its numbers: 2 becomes 00 00 00 02.
void appendBE32(Bytes& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<unsigned char>(v >> shift));
    }
}

// Writes the lowest bytes of v, least significant first, as BMP stores its numbers: 2835 (0x0B13)
// in four bytes becomes 13 0B 00 00.
void appendLE(Bytes& out, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<unsigned char>(v >> (8 * i)));
    }
}

// The length counts only the data, but the checksum covers the type and the data. That is why the
// two are joined before crc32 runs. The type must have at least four characters.
void appendPngChunk(Bytes& out, const char* type, const Bytes& data) {
    appendBE32(out, static_cast<std::uint32_t>(data.size()));
    Bytes typed(type, type + 4);
    typed.insert(typed.end(), data.begin(), data.end());
    out.insert(out.end(), typed.begin(), typed.end());
    appendBE32(out,
               static_cast<std::uint32_t>(crc32(0, typed.data(), static_cast<uInt>(typed.size()))));
}

// A well-formed PNG header claiming the given size, with no usable image data behind it.
Bytes pngClaiming(std::uint32_t width, std::uint32_t height) {
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes ihdr;
    appendBE32(ihdr, width);
    appendBE32(ihdr, height);
    // Bit depth 8, colour type 2 (RGB), then compression, filter and interlace methods, all 0.
    ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});
    appendPngChunk(png, "IHDR", ihdr);
    appendPngChunk(png, "IDAT", {});
    appendPngChunk(png, "IEND", {});
    return png;
}

// A bitmap with the 40-byte header; rows are given in file order, without padding.
Bytes bmp(int width, int height, int bpp, std::uint32_t compression, const Bytes& extra,
          const std::vector<Bytes>& rows) {
    Bytes body;
    for (const Bytes& row : rows) {
        body.insert(body.end(), row.begin(), row.end());
        // BMP rows are padded to a multiple of four bytes. A 6-byte row gets (4 - 2) % 4 = 2
        // bytes; for an 8-byte row the outer % 4 turns 4 into 0.
        body.resize(body.size() + (4 - row.size() % 4) % 4, 0);
    }
    // Pixels start after the 14-byte file header, the 40-byte info header and the extra bytes,
    // which hold colour masks or a palette. A 2 x 2 picture at 24 bits has offset 54 and a body of
    // 16 bytes, so the file size field says 70.
    const std::uint32_t offset = 14 + 40 + static_cast<std::uint32_t>(extra.size());
    Bytes out = {'B', 'M'};
    appendLE(out, offset + static_cast<std::uint32_t>(body.size()), 4);
    appendLE(out, 0, 4);
    appendLE(out, offset, 4);
    appendLE(out, 40, 4);
    appendLE(out, static_cast<std::uint32_t>(width), 4);
    // A negative height marks rows stored top first. The cast keeps its two's complement bits, so
    // -2 is written as 0xFFFFFFFE.
    appendLE(out, static_cast<std::uint32_t>(height), 4);
    appendLE(out, 1, 2);
    appendLE(out, static_cast<std::uint32_t>(bpp), 2);
    appendLE(out, compression, 4);
    appendLE(out, static_cast<std::uint32_t>(body.size()), 4);
    appendLE(out, 2835, 4);
    appendLE(out, 2835, 4);
    // The number of palette colours. Zero means as many as the bit depth allows, so an 8-bit
    // bitmap must bring 256 entries in extra.
    appendLE(out, 0, 4);
    appendLE(out, 0, 4);
    out.insert(out.end(), extra.begin(), extra.end());
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// ---- writing ----

TEST(ImageIoTest, PngKeepsBottomLeftAtBottomLeftAndReadsBackUnflipped) {
    TempDir dir;
    const std::string path = dir.file("quad.png");
    ASSERT_TRUE(writeImage(path, Quad.data(), 2, 2, ".png", 95));

    // 8-bit RGB, not interlaced: IHDR bit depth, colour type and interlace bytes.
    const Bytes file = readFile(path);
    // The signature takes 8 bytes, the chunk length and type 8 more, and the IHDR data 13, which
    // makes 29. Width and height fill bytes 16 to 23, so the bit depth is byte 24.
    ASSERT_GE(file.size(), 29u);
    EXPECT_EQ(file[24], 8);
    EXPECT_EQ(file[25], 2);
    EXPECT_EQ(file[28], 0);

    int width = 0, height = 0;
    // An outside decoder settles which way up the file is. Reading it back with readImage alone
    // would also pass if writer and reader both forgot to flip the rows.
    EXPECT_EQ(decodePngTopFirst(path, width, height), QuadTopFirst);
    EXPECT_EQ(width, 2);
    EXPECT_EQ(height, 2);

    const std::optional<Image> back = readImage(path);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->width, 2);
    EXPECT_EQ(back->height, 2);
    EXPECT_EQ(pixelsOf(*back), Quad);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"quad.png"});  // no temporary left
}

TEST(ImageIoTest, PngNotesReadBackInOrderAndOthersHaveNone) {
    TempDir dir;
    // The second note has an empty text, which, unlike an empty keyword, must not make the write
    // fail.
    const std::vector<ImageNote> notes = {{"ray band", "rows 0-1 of 2x2"}, {"Comment", ""}};
    ASSERT_TRUE(writeImage(dir.file("noted.png"), Quad.data(), 2, 2, ".png", 95, notes));
    const std::optional<Image> back = readImage(dir.file("noted.png"));
    ASSERT_TRUE(back);
    ASSERT_EQ(back->notes.size(), 2u);
    EXPECT_EQ(back->notes[0].keyword, "ray band");
    EXPECT_EQ(back->notes[0].text, "rows 0-1 of 2x2");
    EXPECT_EQ(back->notes[1].keyword, "Comment");
    EXPECT_EQ(pixelsOf(*back), Quad);

    // A keyword libpng refuses (empty) fails the write and leaves nothing.
    EXPECT_FALSE(writeImage(dir.file("bad.png"), Quad.data(), 2, 2, ".png", 95, {{"", "x"}}));
    EXPECT_FALSE(std::filesystem::exists(dir.file("bad.png")));

    // The same notes are accepted for a JPEG, but none come back when it is read.
    ASSERT_TRUE(writeImage(dir.file("plain.jpg"), Quad.data(), 2, 2, ".jpg", 95, notes));
    const std::optional<Image> jpeg = readImage(dir.file("plain.jpg"));
    ASSERT_TRUE(jpeg);
    EXPECT_TRUE(jpeg->notes.empty());
}

TEST(ImageIoTest, WritingReplacesAnExistingFile) {
    TempDir dir;
    const std::string path = dir.file("out.png");
    // The old content is no PNG, so a successful read proves that it was replaced as a whole.
    writeFile(path, std::string("old contents"));
    ASSERT_TRUE(writeImage(path, Quad.data(), 2, 2, ".png", 95));
    const std::optional<Image> back = readImage(path);
    ASSERT_TRUE(back);
    EXPECT_EQ(pixelsOf(*back), Quad);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"out.png"});
}

TEST(ImageIoTest, JpegRoundTripIsClose) {
    // 32 x 32 in four solid quadrants, so chroma subsampling does not blur the probed centres.
    const int size = 32;
    const unsigned char colours[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
    Bytes pixels(size * size * 3);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // The comparisons count as 0 or 1, so x = 20, y = 5 gives 0 * 2 + 1 = 1, the
            // bottom-right quadrant, since row 0 is the bottom.
            const int quadrant = (y >= size / 2) * 2 + (x >= size / 2);
            for (int c = 0; c < 3; ++c) {
                pixels[(y * size + x) * 3 + c] = colours[quadrant][c];
            }
        }
    }
    TempDir dir;
    const std::string path = dir.file("quad.jpg");
    ASSERT_TRUE(writeImage(path, pixels.data(), size, size, ".jpg", 100));
    const std::optional<Image> back = readImage(path);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->width, size);
    ASSERT_EQ(back->height, size);
    for (int quadrant = 0; quadrant < 4; ++quadrant) {
        // The centre of each quadrant: for quadrant 3 both x and y are 1 * 32 / 2 + 8 = 24, well
        // away from the edges where neighbouring colours mix.
        const int x = (quadrant % 2) * size / 2 + size / 4;
        const int y = (quadrant / 2) * size / 2 + size / 4;
        for (int c = 0; c < 3; ++c) {
            EXPECT_NEAR(back->pixels[(y * size + x) * 3 + c], colours[quadrant][c], 8)
                << "quadrant " << quadrant << " channel " << c;
        }
    }
}

TEST(ImageIoTest, JpegQualityIsClampedTo100AndZeroBecomesOne) {
    Bytes pixels(16 * 16 * 3);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        // The conversion to a byte wraps, so the values vary all over the picture and a change of
        // quality shows in the encoded file.
        pixels[i] = static_cast<unsigned char>(i * 7);
    }
    TempDir dir;
    // Each quality gets its own file name. The check inside is an EXPECT because ASSERT macros
    // return without a value, which a lambda returning Bytes does not allow.
    auto encode = [&](int quality) {
        const std::string path = dir.file("q" + std::to_string(quality) + ".jpg");
        EXPECT_TRUE(writeImage(path, pixels.data(), 16, 16, ".jpg", quality));
        return readFile(path);
    };
    const Bytes q100 = encode(100);
    EXPECT_EQ(encode(250), q100);
    EXPECT_EQ(encode(-5), q100);  // passed on unsigned: wraps to a huge value, clamped to 100
    const std::vector<Bytes> tables = quantTables(q100);
    // One table for brightness and one for colour difference.
    ASSERT_EQ(tables.size(), 2u);
    for (const Bytes& table : tables) {
        EXPECT_EQ(table, Bytes(64, 1));  // quality 100: every step 1
    }

    const Bytes q0 = encode(0);
    EXPECT_EQ(q0, encode(1));
    // Shows that only 0 is raised to 1, rather than a whole range of low qualities being treated
    // alike.
    EXPECT_NE(q0, encode(2));
    EXPECT_EQ(quantTables(q0).at(0).at(0), 255);  // quality 1 scales 16 by 50, capped at 255
}

TEST(ImageIoTest, OtherExtensionsWriteNothing) {
    TempDir dir;
    // An extension must match exactly, including case and the dot. Others are not reported as
    // errors: writeImage returns true but creates no file.
    for (const std::string extension : {".PNG", ".JPG", ".jpeg", ".bmp", "png", ""}) {
        EXPECT_TRUE(writeImage(dir.file("out" + extension), Quad.data(), 2, 2, extension, 95))
            << extension;
    }
    EXPECT_TRUE(dir.entries().empty());
}

TEST(ImageIoTest, EmptyImageIsRefusedAndWritesNothing) {
    TempDir dir;
    struct Case {
        const unsigned char* pixels;
        int width, height;
    };
    // A zero or negative side and missing pixels are each tried alone, with the other arguments
    // valid, so every check has to work by itself.
    for (const Case& c : {Case{Quad.data(), 0, 2}, Case{Quad.data(), 2, 0},
                          Case{Quad.data(), -1, 2}, Case{nullptr, 2, 2}}) {
        EXPECT_FALSE(writeImage(dir.file("out.png"), c.pixels, c.width, c.height, ".png", 95));
        EXPECT_FALSE(writeImage(dir.file("out.jpg"), c.pixels, c.width, c.height, ".jpg", 95));
    }
    EXPECT_TRUE(dir.entries().empty());
}

TEST(ImageIoTest, UnwritableTargetReportsFailureAndLeavesNothing) {
    TempDir dir;
    // The directory "missing" does not exist, and the writer is expected not to create it.
    EXPECT_FALSE(writeImage(dir.file("missing/out.png"), Quad.data(), 2, 2, ".png", 95));
    EXPECT_FALSE(writeImage(dir.file("missing/out.jpg"), Quad.data(), 2, 2, ".jpg", 95));
    EXPECT_TRUE(dir.entries().empty());

    // A directory in the way is refused before anything is written.
    fs::create_directory(dir.file("taken.png"));
    EXPECT_FALSE(writeImage(dir.file("taken.png"), Quad.data(), 2, 2, ".png", 95));
    EXPECT_TRUE(fs::is_directory(dir.file("taken.png")));
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"taken.png"});
}

// ---- reading ----

TEST(ImageIoTest, PngChannelLayoutsSpreadOverRgb) {
    struct Case {
        const char* name;
        png_uint_32 format;
        Bytes data;      // one row of two pixels
        Bytes colormap;  // RGB entries for palette images
        Bytes expected;  // the two pixels as RGB
    };
    // Alpha is dropped, not blended: a grey of 40 stays 40 although its alpha is 0. The palette
    // row {1, 0} picks the second entry first, so swapped or ignored indices would show.
    const std::vector<Case> cases = {
        {"grey", PNG_FORMAT_GRAY, {40, 200}, {}, {40, 40, 40, 200, 200, 200}},
        {"grey+alpha", PNG_FORMAT_GA, {40, 0, 200, 128}, {}, {40, 40, 40, 200, 200, 200}},
        {"rgba", PNG_FORMAT_RGBA, {1, 2, 3, 0, 4, 5, 6, 255}, {}, {1, 2, 3, 4, 5, 6}},
        {"palette",
         PNG_FORMAT_RGB_COLORMAP,
         {1, 0},
         {10, 20, 30, 70, 80, 90},
         {70, 80, 90, 10, 20, 30}},
    };
    TempDir dir;
    for (const Case& c : cases) {
        const std::string path = dir.file(std::string(c.name) + ".png");
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        image.width = 2;
        image.height = 1;
        image.format = c.format;
        // Three bytes make one entry, so the palette case gives 6 / 3 = 2 and the others give 0.
        image.colormap_entries = static_cast<png_uint_32>(c.colormap.size() / 3);
        ASSERT_TRUE(png_image_write_to_file(&image, path.c_str(), 0, c.data.data(), 0,
                                            c.colormap.empty() ? nullptr : c.colormap.data()))
            << c.name;
        const std::optional<Image> read = readImage(path);
        ASSERT_TRUE(read) << c.name;
        EXPECT_EQ(pixelsOf(*read), c.expected) << c.name;
    }
}

TEST(ImageIoTest, ReadsNetpbmFiles) {
    // Bottom row first: the files below store 10, 20 and then 30, 40, so 30 and 40 lead here.
    const Bytes greyQuad = {30, 30, 30, 40, 40, 40, 10, 10, 10, 20, 20, 20};
    // In a bitmap 1 is black and 0 is white. The file's top row is black, white and its bottom row
    // white, black, which comes first here.
    const Bytes bitQuad = {255, 255, 255, 0, 0, 0, 0, 0, 0, 255, 255, 255};
    Bytes p6 = {'P', '6', '\n', '2', ' ', '2', '\n', '2', '5', '5', '\n'};
    p6.insert(p6.end(), QuadTopFirst.begin(), QuadTopFirst.end());
    // Single spaces separate the header fields here, where the picture above uses line breaks; the
    // format allows either.
    Bytes p6wide = {'P', '6', ' ', '2', ' ', '2', ' ', '6', '5', '5', '3', '5', '\n'};
    for (unsigned char v : QuadTopFirst) {
        p6wide.insert(p6wide.end(), {v, v});  // 16-bit big-endian: v * 257
    }
    struct Case {
        const char* name;
        Bytes file;
        Bytes expected;
    };
    auto text = [](const std::string& s) { return Bytes(s.begin(), s.end()); };
    // The cases cover comments in the header and among the samples, bits written without spaces,
    // and a maximum other than 255. With maximum 4, sample 1 is 63.75 and rounds to 64, and 2 is
    // 127.5 and rounds to 128. Packed bits start at the high end and each row starts a new byte,
    // so 0x80 is 1, 0 and 0x40 is 0, 1.
    const std::vector<Case> cases = {
        {"binary.ppm", p6, Quad},
        {"wide.ppm", p6wide, Quad},
        {"ascii.ppm",
         text("P3\n# made by hand\n2 2\n255\n0 0 255  255 255 255\n255 0 0 # red\n 0 255 0\n"),
         Quad},
        {"binary.pgm", text("P5\n2 2\n255\n\x0a\x14\x1e\x28"), greyQuad},
        {"ascii.pgm",
         text("P2 2 2 4\n0 1\n2 4\n"),
         {128, 128, 128, 255, 255, 255, 0, 0, 0, 64, 64, 64}},
        {"ascii.pnm", text("P1\n2 2\n1 0\n01\n"), bitQuad},
        {"binary.pbm", text("P4\n2 2\n\x80\x40"), bitQuad},
    };
    TempDir dir;
    for (const Case& c : cases) {
        writeFile(dir.file(c.name), c.file);
        const std::optional<Image> read = readImage(dir.file(c.name));
        ASSERT_TRUE(read) << c.name;
        EXPECT_EQ(read->width, 2) << c.name;
        EXPECT_EQ(read->height, 2) << c.name;
        EXPECT_EQ(pixelsOf(*read), c.expected) << c.name;
    }
}

TEST(ImageIoTest, ReadsBitmaps) {
    // Quad as file rows, bottom first, in each pixel format.
    const std::vector<Bytes> bgr = {{0, 0, 255, 0, 255, 0}, {255, 0, 0, 255, 255, 255}};
    // Blue, green, red and an unused byte for each pixel, the order that 32-bit bitmaps have
    // without colour masks.
    const std::vector<Bytes> bgrx = {{0, 0, 255, 0, 0, 255, 0, 0},
                                     {255, 0, 0, 0, 255, 255, 255, 0}};
    // Red comes first here, unlike the usual order, so the case passes only if the reader applies
    // the masks stored in the file.
    const std::vector<Bytes> rgbx = {{255, 0, 0, 0, 0, 255, 0, 0},
                                     {0, 0, 255, 0, 255, 255, 255, 0}};
    // Five bits of red, six of green and five of blue, low byte first: pure red is 0xF800 and is
    // stored as 00 F8, pure green is 0x07E0 and is stored as E0 07.
    const std::vector<Bytes> rgb565 = {{0x00, 0xF8, 0xE0, 0x07}, {0x1F, 0x00, 0xFF, 0xFF}};
    // Palette (blue, green, red, spare): 0 blue, 1 green, 2 red, 3 white.
    const Bytes palette = {255, 0, 0, 0, 0, 255, 0, 0, 0, 0, 255, 0, 255, 255, 255, 0};
    // Red, green and then blue, white, as indices into the palette above.
    const std::vector<Bytes> indexed = {{2, 1}, {0, 3}};
    Bytes rgbaMasks, masks565;
    // Masks follow the header in the order red, green, blue, and are used with compression 3,
    // which stands for bit fields.
    for (std::uint32_t m : {0x000000FFu, 0x0000FF00u, 0x00FF0000u}) {
        appendLE(rgbaMasks, m, 4);
    }
    for (std::uint32_t m : {0xF800u, 0x07E0u, 0x001Fu}) {
        appendLE(masks565, m, 4);
    }
    struct Case {
        const char* name;
        Bytes file;
    };
    // The top-down case swaps the rows and negates the height, two changes that cancel out. All
    // cases must therefore give the same picture.
    const std::vector<Case> cases = {
        {"bottom-up 24", bmp(2, 2, 24, 0, {}, bgr)},
        {"top-down 24", bmp(2, -2, 24, 0, {}, {bgr[1], bgr[0]})},
        {"32", bmp(2, 2, 32, 0, {}, bgrx)},
        {"32 bit fields", bmp(2, 2, 32, 3, rgbaMasks, rgbx)},
        {"16 bit fields", bmp(2, 2, 16, 3, masks565, rgb565)},
        {"8 palette", bmp(
                          2, 2, 8, 0,
                          [&] {
                              Bytes full = palette;
                              // The header leaves the colour count at 0, which means 256 entries
                              // of four bytes; the unused ones are filled with zeros.
                              full.resize(256 * 4, 0);
                              return full;
                          }(),
                          indexed)},
    };
    TempDir dir;
    for (const Case& c : cases) {
        const std::string path = dir.file("image.bmp");
        writeFile(path, c.file);
        const std::optional<Image> read = readImage(path);
        ASSERT_TRUE(read) << c.name;
        EXPECT_EQ(pixelsOf(*read), Quad) << c.name;
    }
}

TEST(ImageIoTest, JpegGreyAndCmykBecomeRgb) {
    struct Case {
        const char* name;
        J_COLOR_SPACE space;
        Bytes colour;
        Bytes expected;
    };
    // libjpeg marks CMYK files as Adobe's, whose inks are stored inverted (255 = no ink).
    const std::vector<Case> cases = {
        {"grey", JCS_GRAYSCALE, {90}, {90, 90, 90}},
        {"cmyk", JCS_CMYK, {255, 0, 128, 255}, {255, 0, 128}},
    };
    TempDir dir;
    for (const Case& c : cases) {
        // Reading takes the .jpeg extension too, although writeImage writes only for .jpg.
        const std::string path = dir.file(std::string(c.name) + ".jpeg");
        writeFlatJpeg(path, c.space, c.colour);
        const std::optional<Image> read = readImage(path);
        ASSERT_TRUE(read) << c.name;
        ASSERT_EQ(read->width, 16);
        for (int channel = 0; channel < 3; ++channel) {
            // Looks at pixel (8, 8), in the middle of the flat picture. The small tolerance allows
            // for rounding in the lossy coding.
            EXPECT_NEAR(read->pixels[(8 * 16 + 8) * 3 + channel], c.expected[channel], 3)
                << c.name << " channel " << channel;
        }
    }
}

TEST(ImageIoTest, PixelCapRefusesAbsurdSizes) {
    // The limit is on the product and is inclusive: 16384 * 16384 = 2^28 = 268435456 still passes,
    // as does a single row of that many pixels. One more column fails. 100000 * 100000 does not
    // fit in 32 bits, so the product has to be formed in a wider type.
    EXPECT_TRUE(withinPixelCap(16384, 16384));
    EXPECT_TRUE(withinPixelCap(std::int64_t{1} << 28, 1));
    EXPECT_FALSE(withinPixelCap(16385, 16384));
    EXPECT_FALSE(withinPixelCap(100000, 100000));
    EXPECT_FALSE(withinPixelCap(0, 5));
    EXPECT_FALSE(withinPixelCap(5, -1));
}

// Bad input of every kind fails quietly, and never by way of another program: stand-ins for the
// tools a general-purpose loader would start leave a marker if anything runs them.
TEST(ImageIoTest, BadFilesFailQuietlyWithoutStartingPrograms) {
    TempDir dir;
    const std::string marker = dir.file("program-started");
    fs::create_directory(dir.file("bin"));
    for (const char* tool : {"curl", "wget", "convert", "gm", "magick", "gunzip", "gzip", "dcraw",
                             "medcon", "ffmpeg", "powershell"}) {
        const std::string script = dir.file(std::string("bin/") + tool);
        writeFile(script, "#!/bin/sh\ntouch '" + marker + "'\n");
        fs::permissions(script, fs::perms::owner_all);
    }
    const char* oldPath = std::getenv("PATH");
    // The value is copied because the setenv call below may invalidate the pointer that getenv
    // returned.
    const std::string savedPath = oldPath ? oldPath : "";
    setenv("PATH", (dir.file("bin") + ":" + savedPath).c_str(), 1);

    const std::string good = dir.file("good.png");
    ASSERT_TRUE(writeImage(good, Quad.data(), 2, 2, ".png", 95));
    const Bytes png = readFile(good);
    Bytes jpegPixels(64 * 64 * 3);  // busy content, so that half the file ends inside the scan
    for (std::size_t i = 0; i < jpegPixels.size(); ++i) {
        jpegPixels[i] = static_cast<unsigned char>(i * i * 31 + i / 7);
    }
    ASSERT_TRUE(writeImage(dir.file("good.jpg"), jpegPixels.data(), 64, 64, ".jpg", 90));
    const Bytes jpeg = readFile(dir.file("good.jpg"));
    Bytes hugeJpeg = jpeg;
    // After the two marker bytes come two of length and one of precision, so the height is at i +
    // 5 and the width at i + 7. 60000 is 0xEA60, high byte first, and 60000 * 60000 is far above
    // the pixel cap.
    for (std::size_t i = 2; i + 8 < hugeJpeg.size(); ++i) {  // SOF0: height and width 60000
        if (hugeJpeg[i] == 0xFF && hugeJpeg[i + 1] == 0xC0) {
            hugeJpeg[i + 5] = hugeJpeg[i + 7] = 0xEA;
            hugeJpeg[i + 6] = hugeJpeg[i + 8] = 0x60;
            break;
        }
    }
    // The signature is kept so that the file is still taken for a PNG and fails later, at its
    // first chunk.
    Bytes corruptPng(png.begin(), png.begin() + 8);
    corruptPng.resize(200, 0xA5);
    Bytes corruptData = png;
    // The IEND chunk takes the last 12 bytes and the checksum of the chunk before it another 4, so
    // the 20th byte from the end lies in that chunk's data.
    corruptData[corruptData.size() - 20] ^= 0xFF;  // inside the image data: bad checksum
    auto text = [](const std::string& s) { return Bytes(s.begin(), s.end()); };

    const std::vector<std::pair<std::string, Bytes>> files = {
        {"empty.png", {}},
        {"empty.jpg", {}},
        {"empty.bmp", {}},
        {"empty.ppm", {}},
        {"truncated.png", Bytes(png.begin(), png.begin() + static_cast<long>(png.size() / 2))},
        {"truncated.jpg", Bytes(jpeg.begin(), jpeg.begin() + static_cast<long>(jpeg.size() / 2))},
        {"corrupt.png", corruptPng},
        {"bad-checksum.png", corruptData},
        {"corrupt.jpg", text("not a picture at all")},
        {"corrupt.bmp", text("BM this is not a bitmap")},
        {"corrupt.ppm", text("P7\nWIDTH 2\n")},
        {"run-length.bmp", bmp(2, 2, 8, 1, Bytes(1024, 0), {{0, 4}, {0, 1}})},
        {"truncated.bmp",
         [] {
             Bytes b = bmp(2, 2, 24, 0, {}, {{0, 0, 255, 0, 255, 0}, {255, 0, 0, 255, 255, 255}});
             // The last row ends in two bytes of padding, so removing three bytes also cuts into a
             // pixel.
             b.erase(b.end() - 3, b.end());
             return b;
         }()},
        {"huge.png", pngClaiming(100000, 100000)},
        {"huge.jpg", hugeJpeg},
        {"huge.ppm", text("P6\n100000 100000\n255\n\x01\x02\x03")},
        {"huge.bmp", bmp(100000, 100000, 24, 0, {}, {{1, 2, 3}})},
        {"picture.gif", text("GIF89a")},
        {"packed.png.gz",
         [&] {  // a gzip header, as a compressed copy of the picture starts
             // A complete PNG follows these bytes, so a reader that searched for the signature or
             // unpacked the file with a tool would go wrong here.
             Bytes b = {0x1F, 0x8B, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03};
             b.insert(b.end(), png.begin(), png.end());
             return b;
         }()},
    };
    // The first three names are network addresses, which a loader with download support would try
    // to fetch. Here they must simply fail as files that do not exist.
    std::vector<std::string> names = {"http://example.com/a.png", "https://example.com/a.jpg",
                                      "ftp://example.com/a.bmp", dir.file("missing.png")};
    for (const auto& [name, bytes] : files) {
        writeFile(dir.file(name), bytes);
        names.push_back(dir.file(name));
    }
    fs::create_directory(dir.file("folder.png"));
    names.push_back(dir.file("folder.png"));

    // libpng and libjpeg print messages to stderr by default, so capturing it shows whether the
    // reader keeps them silent.
    testing::internal::CaptureStderr();
    for (const std::string& name : names) {
        EXPECT_FALSE(readImage(name)) << name;
    }
    const std::string errors = testing::internal::GetCapturedStderr();
    // The environment belongs to the whole process, so the search path is put back for the tests
    // that follow.
    setenv("PATH", savedPath.c_str(), 1);

    EXPECT_EQ(errors, "");
    EXPECT_FALSE(fs::exists(marker));
}

// The image-decoding fuzz input stored under `name` in the fuzzing folder, without the byte
// that picks its extension: the file itself.
Bytes storedFuzzImage(const std::string& name) {
    const Bytes input = readFile(std::string(RAY_FUZZ_DIR) + "/" + name);
    // The empty case is returned as it is, because skipping one byte would step past the end. A
    // file that cannot be read thus also comes back empty.
    return input.empty() ? input : Bytes(input.begin() + 1, input.end());
}

// A file whose data ends before its rows do is refused as soon as the data runs out, with a
// reason naming the size it declares; corrupt files that are not short say so instead.
TEST(ImageIoTest, FilesCutShortAreRefusedWithTheReason) {
    TempDir dir;
    Bytes busy(64 * 64 * 3);  // so that the compressed data of every format is long
    for (std::size_t i = 0; i < busy.size(); ++i) {
        busy[i] = static_cast<unsigned char>(i * i * 31 + i / 7);
    }
    ASSERT_TRUE(writeImage(dir.file("busy.jpg"), busy.data(), 64, 64, ".jpg", 90));
    ASSERT_TRUE(writeImage(dir.file("busy.png"), busy.data(), 64, 64, ".png", 95));
    const Bytes jpeg = readFile(dir.file("busy.jpg"));
    const Bytes png = readFile(dir.file("busy.png"));
    const Bytes progressive = storedFuzzImage("image_corpus/progressive.jpg");
    const Bytes bomb = storedFuzzImage("image_regressions/texture-bomb.jpg");
    // Fails here, with a clear cause, if the stored file is missing or has changed, rather than
    // later with a puzzling reason text.
    ASSERT_EQ(bomb.size(), 343u);
    // Keeps the headers and, for the busy pictures, cuts in the middle of the compressed data, so
    // the declared size is known when the data runs out.
    auto half = [](const Bytes& b) { return Bytes(b.begin(), b.begin() + b.size() / 2); };
    auto text = [](const std::string& s) { return Bytes(s.begin(), s.end()); };

    // Half a JPEG's scan closed by an end-of-image marker: the data ends at a marker, not at the
    // end of the file (as in the stored bomb).
    Bytes jpegEndingAtMarker = half(jpeg);
    // 0xFF 0xD9 is the end-of-image marker.
    jpegEndingAtMarker.insert(jpegEndingAtMarker.end(), {0xFF, 0xD9});
    // A 2 x 2 PNG whose compressed stream holds only its first row, then ends properly.
    Bytes oneRowOfTwo = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes ihdr;
    appendBE32(ihdr, 2);
    appendBE32(ihdr, 2);
    ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});
    appendPngChunk(oneRowOfTwo, "IHDR", ihdr);
    const Bytes firstRow = {0, 1, 2, 3, 4, 5, 6};  // filter byte, two RGB pixels
    Bytes deflated(64);
    uLongf deflatedSize = deflated.size();
    // compress writes a complete zlib stream with a valid checksum. The 7 bytes inside are half of
    // the 14 that two rows need, so the missing row is the only thing wrong with the file.
    ASSERT_EQ(compress(deflated.data(), &deflatedSize, firstRow.data(), firstRow.size()), Z_OK);
    deflated.resize(deflatedSize);
    appendPngChunk(oneRowOfTwo, "IDAT", deflated);
    appendPngChunk(oneRowOfTwo, "IEND", {});
    // A whole picture, then a note declaring 1.3 GB where the file ends (a fuzzing find that
    // made libpng allocate and clear the whole length first).
    Bytes noteLongerThanFile(png.begin(), png.end() - 12);
    // The 12 bytes dropped above are the IEND chunk. The new chunk declares 1342177317 bytes of
    // data, but only the four letters of "date" follow its type.
    appendBE32(noteLongerThanFile, 0x50000025);
    noteLongerThanFile.insert(noteLongerThanFile.end(), {'t', 'E', 'X', 't', 'd', 'a', 't', 'e'});

    // Builds the expected sentence. An empty size leaves out the part about declared pixels, for
    // files that end before their size can be read.
    const auto cutShort = [](const std::string& size) {
        return "The file is cut short: its data ends before its last row" +
               (size.empty() ? "" : " of the " + size + " pixels it declares") + ".";
    };
    // Tells the declared size and the limit, the same one that withinPixelCap applies.
    const std::string tooLarge =
        "It declares a picture of 100000 x 100000 pixels, more than the "
        "268435456 (16384 x 16384) that are read.";
    struct Case {
        std::string name;
        Bytes file;
        std::string reason;
    };
    // The header-only PNG keeps 20 bytes, which reach the width but not the height, so its reason
    // names no size. The overlong note comes after all rows and gets a wording of its own, yet the
    // file is still refused. The short binary PPM holds 6 of its 12 samples and the short ASCII
    // one 9 of 12. Sample 9 above a maximum of 4 counts as damage, not as missing data.
    const std::vector<Case> cases = {
        {"bomb.jpg", bomb, cutShort("4101 x 63949")},
        {"half.jpg", half(jpeg), cutShort("64 x 64")},
        {"ends-at-marker.jpg", jpegEndingAtMarker, cutShort("64 x 64")},
        {"half-progressive.jpg", half(progressive), cutShort("5 x 3")},
        {"half.png", half(png), cutShort("64 x 64")},
        {"one-row-of-two.png", oneRowOfTwo, cutShort("2 x 2")},
        {"header-only.png", Bytes(png.begin(), png.begin() + 20), cutShort("")},
        {"note-longer-than-file.png", noteLongerThanFile,
         "The file is cut short after its last row."},
        {"short.bmp",
         [] {
             Bytes b = bmp(2, 2, 24, 0, {}, {{0, 0, 255, 0, 255, 0}, {255, 0, 0, 255, 255, 255}});
             // Removes only one byte of padding from the last row. All pixels are still there, but
             // a row counts as complete only with its padding.
             b.pop_back();
             return b;
         }(),
         cutShort("2 x 2")},
        {"short.ppm", text("P6\n2 2\n255\n\x01\x02\x03\x04\x05\x06"), cutShort("2 x 2")},
        {"short-ascii.ppm", text("P3\n2 2\n255\n10 20 30 40 50 60 70 80 90"), cutShort("2 x 2")},
        // Refused, but not for being short.
        {"bad-sample.pgm", text("P2 2 2 4\n0 1\n2 9\n"),
         "Its PGM data is damaged and cannot be decoded."},
        {"bad-checksum.png",
         [&] {
             Bytes b = png;
             b[b.size() - 20] ^= 0xFF;
             return b;
         }(),
         "Its PNG data is damaged and cannot be decoded."},
        {"huge.png", pngClaiming(100000, 100000), tooLarge},
        {"huge.ppm", text("P6\n100000 100000\n255\n\x01\x02\x03"), tooLarge},
        {"huge.bmp", bmp(100000, 100000, 24, 0, {}, {{1, 2, 3}}), tooLarge},
    };
    for (const Case& c : cases) {
        writeFile(dir.file(c.name), c.file);
        // Starting with some other text shows that a failed read replaces the reason instead of
        // adding to it or leaving it alone.
        std::string reason = "left over";
        EXPECT_FALSE(readImage(dir.file(c.name), reason)) << c.name;
        EXPECT_EQ(reason, c.reason) << c.name;
    }

    // A whole file reads, and clears a reason left over from before.
    std::string reason = "left over";
    EXPECT_TRUE(readImage(dir.file("busy.jpg"), reason));
    EXPECT_EQ(reason, "");
}

// A file that is not there, not a file, empty, or of no format we read: the reason says which,
// where a missing file was looked for, and what a file holds instead of the format its name
// claims (the brief's six bytes of text named bad.png are not "cut short").
TEST(ImageIoTest, ReasonsSayWhyAFileIsNotAPictureWeRead) {
    TempDir dir;
    const std::string formats =
        "the formats read are PNG, JPEG, BMP and Netpbm (PPM, PGM, PBM, PNM).";
    fs::create_directory(dir.file("folder.png"));
    // Opening a pipe for reading normally blocks until something writes to it, so this test would
    // hang if the reader opened the path before checking what kind of file it is.
    ASSERT_EQ(mkfifo(dir.file("pipe.png").c_str(), 0600), 0);
    struct Case {
        std::string name;
        Bytes file;  // nothing written when absent
        bool write;
        std::string reason;
    };
    auto text = [](const std::string& s) { return Bytes(s.begin(), s.end()); };
    const Bytes gif = text("GIF89a\x01\x00\x01\x00");
    // The path in a reason is tidied, so "sub/../gone.jpg" is reported without the detour although
    // "sub" does not exist. An extension in capitals is recognised as the same claim as one in
    // small letters. The TGA data has no signature to go by, so its reason can only list the
    // formats that are read. The TIFF start is built with an explicit length because a plain
    // literal would end at its zero byte.
    const std::vector<Case> cases = {
        {"missing.png", {}, false, "No file was found at '" + dir.file("missing.png") + "'."},
        {"sub/../gone.jpg", {}, false, "No file was found at '" + dir.file("gone.jpg") + "'."},
        {"folder.png", {}, false, "'" + dir.file("folder.png") + "' is a folder, not a file."},
        {"pipe.png", {}, false, "'" + dir.file("pipe.png") + "' is not a regular file."},
        {"empty.png", {}, true, "The file is empty."},
        {"bad.png", text("hello\n"), true, "'bad.png' is not a PNG file: it holds text."},
        {"gif.png", gif, true,
         "'gif.png' is not a PNG file: it holds a GIF image, a format that is not read."},
        {"zeros.jpg", Bytes(16, 0), true,
         "'zeros.jpg' is not a JPEG file: it does not begin with a JPEG start-of-image marker."},
        {"zeros.bmp", Bytes(16, 0), true,
         "'zeros.bmp' is not a BMP file: it does not begin with \"BM\"."},
        {"zeros.PGM", Bytes(16, 0), true,
         "'zeros.PGM' is not a PGM file: it does not begin with \"P1\" to \"P6\"."},
        {"wood.tga",
         {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 24, 0},
         true,
         "'wood.tga' is in none of the formats read: PNG, JPEG, BMP and Netpbm (PPM, PGM, PBM, "
         "PNM)."},
        {"anim.gif", gif, true,
         "'anim.gif' holds a GIF image, a format that is not read; " + formats},
        {"scan.tif", text(std::string("II*\0", 4) + "\x08"), true,
         "'scan.tif' holds a TIFF image, a format that is not read; " + formats},
        {"notes", text("a map\n"), true, "'notes' holds text; " + formats},
        // The start of the signature its name claims, and no more: a PNG cut short.
        {"signature.png",
         {0x89, 'P', 'N'},
         true,
         "The file is cut short: its data ends before its last row."},
    };
    for (const Case& c : cases) {
        // The missing files must stay missing, and the folder and the pipe already exist under
        // their names; writing to the pipe would block.
        if (c.write) {
            writeFile(dir.file(c.name), c.file);
        }
        std::string reason;
        EXPECT_FALSE(readImage(dir.file(c.name), reason)) << c.name;
        EXPECT_EQ(reason, c.reason) << c.name;
    }
}

// The format is the content's, whatever the name says.
TEST(ImageIoTest, TheContentDecidesTheFormat) {
    TempDir dir;
    ASSERT_TRUE(writeImage(dir.file("quad.png"), Quad.data(), 2, 2, ".png", 95));
    ASSERT_TRUE(writeImage(dir.file("quad.jpg"), Quad.data(), 2, 2, ".jpg", 100));
    // The copies have the same bytes as the originals, so only the name can make a difference to
    // how they are read.
    fs::copy_file(dir.file("quad.png"), dir.file("png.tga"));
    fs::copy_file(dir.file("quad.png"), dir.file("png.jpg"));
    fs::copy_file(dir.file("quad.jpg"), dir.file("jpeg.png"));
    // This name has no extension at all, and the picture is the same one in plain text, top row
    // first.
    writeFile(dir.file("netpbm"), "P3 2 2 255\n0 0 255 255 255 255\n255 0 0 0 255 0\n");
    for (const char* name : {"png.tga", "png.jpg", "netpbm"}) {
        std::string reason = "left over";
        const std::optional<Image> image = readImage(dir.file(name), reason);
        ASSERT_TRUE(image) << name << ": " << reason;
        EXPECT_EQ(pixelsOf(*image), Quad) << name;
        EXPECT_EQ(reason, "");
    }
    const std::optional<Image> jpeg = readImage(dir.file("jpeg.png"));
    ASSERT_TRUE(jpeg);
    // JPEG does not keep the colours of such a small picture exactly, so the result is compared
    // with the same bytes read under their proper name instead of with Quad.
    EXPECT_EQ(pixelsOf(*jpeg), pixelsOf(*readImage(dir.file("quad.jpg"))));
}

}  // namespace
