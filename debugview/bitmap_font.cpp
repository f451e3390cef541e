/*
 * Packs letter pictures into bitmaps at compile time and draws text with them through OpenGL
 * display lists. The lists are numbered by character code from a common base, so drawText can hand
 * a string's bytes to OpenGL as list numbers. The base is shared state tied to the context in
 * which the lists were built: drawText builds them when it is 0, and releaseFontLists has to reset
 * it when that context goes.
 */
#include "debugview/bitmap_font.h"

#include <string>

#include <GL/gl.h>

namespace {

// Letters are drawn as 10 rows of up to 8 pixels, top row first ('#' set, anything else
// clear). They sit on glyph rows 11 down to 2: one blank row above, two below.
using LetterArt = std::array<const char*, 10>;

// Packs each picture row into one byte, leftmost pixel in the top bit: "##...##" sets 0x80, 0x40,
// 0x04 and 0x02, giving 0xC6. Rows 0, 1 and 12 keep the zeros of the initialiser.
constexpr Glyph makeGlyph(const LetterArt& art) {
    Glyph glyph{};
    for (int line = 0; line < 10; ++line) {
        std::uint8_t bits = 0;
        const char* row = art[line];
        // A row may be shorter than eight pixels: its terminator ends the loop and the remaining
        // bits stay clear.
        for (int column = 0; column < GlyphWidth && row[column] != '\0'; ++column) {
            if (row[column] == '#') {
                bits |= static_cast<std::uint8_t>(0x80 >> column);
            }
        }
        glyph[11 - line] = bits;  // bottom row first
    }
    return glyph;
}

// The order must stay alphabetical, because a letter is found by its distance from 'A'.
constexpr LetterArt Letters[26] = {
    {"..###..", ".##.##.", "##...##", "##...##", "##...##", "#######", "#######", "##...##",
     "##...##", "##...##"},  // A
    {"######.", "##...##", "##...##", "##...##", "######.", "######.", "##...##", "##...##",
     "##...##", "######."},  // B
    {".#####.", "##...##", "##.....", "##.....", "##.....", "##.....", "##.....", "##.....",
     "##...##", ".#####."},  // C
    {"#####..", "##..##.", "##...##", "##...##", "##...##", "##...##", "##...##", "##...##",
     "##..##.", "#####.."},  // D
    {"#######", "##.....", "##.....", "##.....", "######.", "######.", "##.....", "##.....",
     "##.....", "#######"},  // E
    {"#######", "##.....", "##.....", "##.....", "######.", "######.", "##.....", "##.....",
     "##.....", "##....."},  // F
    {".#####.", "##...##", "##.....", "##.....", "##.....", "##..###", "##...##", "##...##",
     "##...##", ".#####."},  // G
    {"##...##", "##...##", "##...##", "##...##", "#######", "#######", "##...##", "##...##",
     "##...##", "##...##"},  // H
    {"######.", "..##...", "..##...", "..##...", "..##...", "..##...", "..##...", "..##...",
     "..##...", "######."},  // I
    {"...####", "....##.", "....##.", "....##.", "....##.", "....##.", "....##.", "##..##.",
     "##..##.", ".####.."},  // J
    {"##...##", "##..##.", "##.##..", "####...", "###....", "####...", "##.##..", "##..##.",
     "##...##", "##...##"},  // K
    {"##.....", "##.....", "##.....", "##.....", "##.....", "##.....", "##.....", "##.....",
     "##.....", "#######"},  // L
    {"##...##", "###.###", "#######", "##.#.##", "##.#.##", "##...##", "##...##", "##...##",
     "##...##", "##...##"},  // M
    {"##...##", "###..##", "###..##", "####.##", "##.####", "##..###", "##..###", "##...##",
     "##...##", "##...##"},  // N
    {".#####.", "##...##", "##...##", "##...##", "##...##", "##...##", "##...##", "##...##",
     "##...##", ".#####."},  // O
    {"######.", "##...##", "##...##", "##...##", "######.", "##.....", "##.....", "##.....",
     "##.....", "##....."},  // P
    {".#####.", "##...##", "##...##", "##...##", "##...##", "##...##", "##.#.##", "##..##.",
     ".###.##", ".....##"},  // Q
    {"######.", "##...##", "##...##", "##...##", "######.", "####...", "##.##..", "##..##.",
     "##...##", "##...##"},  // R
    {".#####.", "##...##", "##.....", "##.....", ".#####.", ".....##", ".....##", ".....##",
     "##...##", ".#####."},  // S
    {"######.", "..##...", "..##...", "..##...", "..##...", "..##...", "..##...", "..##...",
     "..##...", "..##..."},  // T
    {"##...##", "##...##", "##...##", "##...##", "##...##", "##...##", "##...##", "##...##",
     "##...##", ".#####."},  // U
    {"##...##", "##...##", "##...##", "##...##", "##...##", "##...##", ".##.##.", ".##.##.",
     "..###..", "...#..."},  // V
    {"##...##", "##...##", "##...##", "##...##", "##.#.##", "##.#.##", "#######", "###.###",
     "##...##", "#.....#"},  // W
    {"##...##", "##...##", ".##.##.", ".##.##.", "..###..", "..###..", ".##.##.", ".##.##.",
     "##...##", "##...##"},  // X
    {"##...##", "##...##", ".##.##.", ".##.##.", "..###..", "..###..", "..###..", "..###..",
     "..###..", "..###.."},  // Y
    {"#######", ".....##", "....##.", "....##.", "...##..", "..##...", ".##....", ".##....",
     "##.....", "#######"},  // Z
};

constexpr std::array<Glyph, 26> buildLetterGlyphs() {
    std::array<Glyph, 26> glyphs{};
    for (int i = 0; i < 26; ++i) {
        glyphs[i] = makeGlyph(Letters[i]);
    }
    return glyphs;
}

// Static storage lets glyphFor hand out pointers that stay valid for the whole run.
constexpr std::array<Glyph, 26> LetterGlyphs = buildLetterGlyphs();
// All rows are clear, but a space still gets a list, and that list moves the raster position on by
// GlyphAdvance.
constexpr Glyph Space{};

constexpr int ListCount = 128;
GLuint fontBase = 0;  // first of the font's 128 display lists; 0 until built

void buildFontLists() {
    // Glyph rows are one byte each; with OpenGL's default alignment of 4, glBitmap would look for
    // each row four bytes after the last.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    fontBase = glGenLists(ListCount);
    for (int code = 0; code < ListCount; ++code) {
        const Glyph* glyph = glyphFor(static_cast<unsigned char>(code));
        // A code without a glyph keeps the empty list glGenLists made for it, so calling it draws
        // nothing and moves nothing.
        if (!glyph) {
            continue;
        }
        glNewList(fontBase + code, GL_COMPILE);
        // The origin lies 2 rows up, so the two blank bottom rows fall below the raster position
        // and the letters stand on it. Advancing 10 pixels for an 8-pixel glyph leaves a gap
        // between characters.
        glBitmap(GlyphWidth, GlyphHeight, 0.0f, 2.0f, static_cast<float>(GlyphAdvance), 0.0f,
                 glyph->data());
        glEndList();
    }
}

}  // namespace

// Lower-case letters, digits and punctuation give nullptr. The caller does not own the glyph
// returned.
const Glyph* glyphFor(unsigned char code) {
    if (code == ' ') {
        return &Space;
    }
    if (code >= 'A' && code <= 'Z') {
        return &LetterGlyphs[code - 'A'];
    }
    return nullptr;
}

void drawText(std::string_view text) {
    // Built this late because making lists needs a current context.
    if (fontBase == 0) {
        buildFontLists();
    }
    // Only codes below 128 name one of the font's lists; a higher byte would call whatever
    // list happens to follow them.
    std::string codes;
    for (char c : text) {
        // Where char is signed, a byte such as 0xE9 is negative and would pass the comparison
        // without the cast.
        if (static_cast<unsigned char>(c) < ListCount) {
            codes += c;
        }
    }
    // The list base belongs to this attribute group, so the pop gives the caller its own base
    // back.
    glPushAttrib(GL_LIST_BIT);
    glListBase(fontBase);
    // OpenGL adds each byte to the base: 'A' is 65 and calls list fontBase + 65. The count is
    // passed, so no terminator is needed.
    glCallLists(static_cast<GLsizei>(codes.size()), GL_UNSIGNED_BYTE, codes.data());
    glPopAttrib();
}

// Pass false once the old context is gone: its lists went with it, and the same numbers may name
// other lists in the context that is current now.
void releaseFontLists(bool deleteLists) {
    if (fontBase != 0 && deleteLists) {
        glDeleteLists(fontBase, ListCount);
    }
    fontBase = 0;
}
