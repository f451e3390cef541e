#pragma once

#include <cstddef>
#include <cstdint>

// Decodes one texture file the way scene loading does. The first byte picks the file name's
// extension (byte % 4: .png, .jpg, .bmp, .ppm); the remaining bytes are the file. Returns
// whether an image came out; for every input it returns normally. Anything else (a crash, a
// hang, a sanitizer report, an image smaller than its size) is a finding.
bool fuzzOneImage(const std::uint8_t* data, std::size_t size);
