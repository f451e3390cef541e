#pragma once

// Which of the formats we read a file holds, told by its first bytes, and the words for a file
// that holds none of them. The name's extension only says what the file claims to be.

#include <cstddef>
#include <string>

enum class ImageKind { None, Png, Jpeg, Bmp, Netpbm };

// Enough of a file's start to tell its kind and, for the formats we do not read, what it is.
inline constexpr std::size_t ImageHeadBytes = 64;

// The kind whose signature `head` (the first `size` bytes of the file) begins with.
ImageKind kindOfContent(const unsigned char* head, std::size_t size);

// True when `head` matches the kind's signature as far as it goes but ends before it does: as
// a whole file, one of that kind cut short.
bool shorterThanSignature(ImageKind kind, const unsigned char* head, std::size_t size);

// The kind the name's extension (any case) claims, or None for another or no extension.
ImageKind kindClaimedBy(const std::string& path);

// The format's name in messages: "PNG", "JPEG", "BMP", or for Netpbm the claimed extension's
// ("PPM", "PGM", "PBM", "PNM"), "Netpbm" without one.
std::string kindName(ImageKind kind, const std::string& path = {});

// Why a file whose content is of no kind we read cannot be loaded: that it is not the kind its
// name claims, or that it is of none of the formats read (listing them); and what it is when
// its start tells (text, or a known format we do not read).
std::string unreadContentReason(const std::string& path, const unsigned char* head,
                                std::size_t size);
