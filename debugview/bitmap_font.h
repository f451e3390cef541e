#pragma once

#include <array>
#include <cstdint>
#include <string_view>

// The debugging view's 8 x 13 bitmap font: a blank space and the upper-case letters A-Z.
// A glyph is 13 bytes, one per row, bottom row first, most significant bit leftmost; the
// letters leave their two lowest rows blank.
using Glyph = std::array<std::uint8_t, 13>;

inline constexpr int GlyphWidth = 8;
inline constexpr int GlyphHeight = 13;
inline constexpr int GlyphAdvance = 10;  // pixels the raster position moves per character

// The glyph of a character code; nullptr for codes the font does not draw.
const Glyph* glyphFor(unsigned char code);

// Draws the string at the current raster position in the current raster colour. Characters
// without a glyph draw nothing (the raster position does not move for them). The font's 128
// display lists are made on first use in the current OpenGL context.
void drawText(std::string_view text);

// Forgets the font's display lists (deleting them first when deleteLists is true, which needs
// their context to be current); the next drawText builds them again.
void releaseFontLists(bool deleteLists);
