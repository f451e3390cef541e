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

// Decodes a PNG, JPEG, BMP or Netpbm (PPM, PGM, PBM, PNM) file, entirely in this process and
// without printing anything. The format is told by the file's first bytes, whatever its name
// says. Grey images are spread over red, green and blue; alpha is dropped. Returns nothing
// when the file is missing, not a regular file, of another format, corrupt, truncated, or
// larger than 2^28 pixels.
std::optional<Image> readImage(const std::string& path);

// The same; when it returns nothing, `reason` says why in one or two sentences fit to follow a
// message naming the file: where a missing file was looked for (its full path); that the file
// is empty, a folder, or cannot be opened; that its content is not the format its name claims,
// or none of those read (listing them); that it is cut short (naming the declared size when
// rows are missing), declares too large a picture, or is damaged. A file cut short is refused
// as soon as its data runs out, before the missing rows would be filled. Empty on success.
std::optional<Image> readImage(const std::string& path, std::string& reason);

// Whether readImage gets as far as decoding `path`: a regular file, open for reading, whose
// first bytes are of a format it decodes. Decodes nothing, so decoding may still fail. When it
// does not open, `reason` says why in readImage's words.
bool imageFileOpens(const std::string& path, std::string& reason);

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
