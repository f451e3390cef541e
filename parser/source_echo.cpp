#include "parser/source_echo.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr std::size_t TabWidth = 8;

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Characters that are well-formed UTF-8 but show nothing or reorder the text around them: C1
// control codes, line and paragraph separators, and Unicode's default-ignorable characters
// (the soft hyphen, zero-width characters and joiners, direction marks, embeddings,
// overrides and isolates, fillers, variation selectors, tags, the byte-order mark).
bool isInvisible(char32_t c) {
    return (c >= 0x80 && c <= 0x9F) || c == 0xAD || c == 0x34F || c == 0x61C ||
           (c >= 0x115F && c <= 0x1160) || (c >= 0x17B4 && c <= 0x17B5) ||
           (c >= 0x180B && c <= 0x180F) || (c >= 0x200B && c <= 0x200F) ||
           (c >= 0x2028 && c <= 0x202E) || (c >= 0x2060 && c <= 0x206F) || c == 0x3164 ||
           (c >= 0xFE00 && c <= 0xFE0F) || c == 0xFEFF || c == 0xFFA0 ||
           (c >= 0xFFF0 && c <= 0xFFF8) || (c >= 0x1BCA0 && c <= 0x1BCA3) ||
           (c >= 0x1D173 && c <= 0x1D17A) || (c >= 0xE0000 && c <= 0xE0FFF);
}

// The length of the well-formed, visible UTF-8 character of two to four bytes starting at
// `at`, or 0 when there is none (ASCII, a stray or truncated byte, an overlong form, a
// surrogate, a value past U+10FFFF, an invisible character).
std::size_t multiByteCharacter(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t length = 0;
    char32_t value = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07;
    } else {
        return 0;
    }
    if (text.size() - at < length) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(text[at + i]);
        if (!isContinuation(byte)) {
            return 0;
        }
        value = (value << 6) | (byte & 0x3F);
    }
    const char32_t smallest = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
    if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF) ||
        isInvisible(value)) {
        return 0;
    }
    return length;
}

std::string escapedByte(unsigned char byte) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned>(byte));
    return hex;
}

// One displayed piece of a line: a run of source bytes and the columns it takes.
struct Piece {
    enum Kind { Tab, AsIs, Escaped } kind;
    std::size_t byte;    // first source byte
    std::size_t length;  // source bytes
    std::size_t width;   // columns
};

// The piece starting at byte `at`, which lies at display column `column`.
Piece pieceAt(std::string_view line, std::size_t at, std::size_t column) {
    const auto byte = static_cast<unsigned char>(line[at]);
    if (byte == '\t') {
        return {Piece::Tab, at, 1, TabWidth - column % TabWidth};
    }
    if (byte >= 0x20 && byte < 0x7F) {
        return {Piece::AsIs, at, 1, 1};
    }
    if (const std::size_t length = multiByteCharacter(line, at)) {
        return {Piece::AsIs, at, length, 1};
    }
    return {Piece::Escaped, at, 1, 4};
}

}  // namespace

SourceEcho echoSourceLine(std::string_view line, std::size_t byteColumn) {
    if (!line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
    }
    byteColumn = std::min(byteColumn, line.size());

    // First pass: the caret's column and the line's width, to choose the window.
    std::size_t caret = 0;
    std::size_t total = 0;
    for (std::size_t at = 0; at < line.size();) {
        const Piece piece = pieceAt(line, at, total);
        if (at <= byteColumn && byteColumn < at + piece.length) {
            caret = total;
        }
        total += piece.width;
        at += piece.length;
    }
    if (byteColumn == line.size()) {
        caret = total;
    }
    std::size_t from = 0;
    std::size_t to = total;
    if (total > MaxEchoColumns) {
        from = caret > MaxEchoColumns / 2 ? caret - MaxEchoColumns / 2 : 0;
        from = std::min(from, total - MaxEchoColumns);
        to = from + MaxEchoColumns;
    }

    SourceEcho echo;
    const std::string cutMark = "...";
    if (from > 0) {
        echo.text = cutMark;
    }
    const std::size_t shift = from > 0 ? cutMark.size() : 0;
    echo.caretColumn = caret - from + shift;
    // The source column the text has reached; blanks fill up to a piece the window cut.
    std::size_t column = from;
    auto padTo = [&](std::size_t until) {
        for (; column < until; ++column) {
            echo.text += ' ';
        }
    };
    // Second pass: emit the pieces inside the window.
    std::size_t start = 0;
    for (std::size_t at = 0; at < line.size();) {
        if (start >= to) {
            break;
        }
        const Piece piece = pieceAt(line, at, start);
        const std::size_t end = start + piece.width;
        if (end > from && start < to) {
            if (piece.kind == Piece::Tab) {
                padTo(std::min(end, to));
            } else if (start >= from && end <= to) {
                padTo(start);
                if (piece.kind == Piece::AsIs) {
                    echo.text.append(line.substr(piece.byte, piece.length));
                } else {
                    echo.text += escapedByte(static_cast<unsigned char>(line[piece.byte]));
                }
                column = end;
            }
        }
        start = end;
        at += piece.length;
    }
    if (to < total) {
        padTo(to);
        echo.text += cutMark;
    }
    return echo;
}

std::string printableText(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (byte == '\n' || byte == '\t' || (byte >= 0x20 && byte < 0x7F)) {
            result += static_cast<char>(byte);
            ++at;
        } else if (const std::size_t length = multiByteCharacter(text, at)) {
            result.append(text.substr(at, length));
            at += length;
        } else {
            result += escapedByte(byte);
            ++at;
        }
    }
    return result;
}
