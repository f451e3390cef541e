#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

// A text note stored in a PNG file (a tEXt chunk): a keyword of 1 to 79 printable Latin-1
// characters, and its text.
struct ImageNote {
    std::string keyword;
    std::string text;
};

// Pixels in the program's layout: width x height RGB byte triples, rows bottom first.
struct Image {
    std::unique_ptr<unsigned char[]> pixels;
    int width = 0;
    int height = 0;
    std::vector<ImageNote> notes;  // a PNG's text notes, in file order; none for other kinds
};

// Decodes a PNG, JPEG (.jpg/.jpeg), BMP or Netpbm (.ppm/.pgm/.pnm/.pbm) file, chosen by the
// name's extension (any case), entirely in this process and without printing anything. Grey
// images are spread over red, green and blue; alpha is dropped. Returns nothing when the file is
// missing, not a regular file, of another kind, corrupt, truncated, or larger than 2^28 pixels.
std::optional<Image> readImage(const std::string& path);

// The same; when it returns nothing because the file is cut short (its data ends before its last
// row, or before the end of a part it declares), `reason` says so in a sentence that names the
// declared size when rows are missing, and is empty otherwise. Such a file is refused as soon as
// its data runs out, before the missing rows would be filled.
std::optional<Image> readImage(const std::string& path, std::string& reason);

// Whether readImage gets as far as decoding `path`: a file of a kind it decodes (by the name's
// extension), regular, and open for reading. Reads none of its contents, so decoding may still
// fail.
bool imageFileOpens(const std::string& path);

// Writes pixels as a JPEG when extension is exactly ".jpg" (quality clamped to 100, negative
// values becoming 100, 0 raised to 1 by the encoder), as an 8-bit RGB PNG when it is exactly
// ".png", carrying `notes` ahead of the pixels; any other extension writes nothing and returns
// true. A regular file is replaced only by a complete new one; links, devices and pipes are
// handled as OutputFile says. Returns false, leaving no file behind, for an empty image or a
// failed write.
bool writeImage(const std::string& path, const unsigned char* pixels, int width, int height,
                const std::string& extension, int quality,
                const std::vector<ImageNote>& notes = {});

// The bytes writeImage puts in a ".png" file for these pixels and notes, made in memory;
// nothing for an empty image or a failed encoding.
std::optional<std::vector<unsigned char>> pngBytes(const unsigned char* pixels, int width,
                                                   int height,
                                                   const std::vector<ImageNote>& notes = {});
