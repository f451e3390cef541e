#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// A source line as an error report shows it, and where the caret goes under it. The text
// reads the same in a terminal, a log and a fixed-width alert:
// - tabs are expanded to blanks, to the next multiple of 8 columns of the source line;
// - printable ASCII and well-formed UTF-8 characters stay as they are (one column each);
// - every other byte (control codes, NUL, bytes of malformed UTF-8, and the invisible
//   characters, such as the soft hyphen, or those that reorder or break text) is written as
//   \xHH, four columns;
// - a carriage return that ends the line (a Windows line end) is dropped;
// - a line wider than MaxEchoColumns (far beyond any written by hand; a binary file's can
//   run to megabytes) shows only a window around the caret, "..." marking each cut.
struct SourceEcho {
    std::string text;
    std::size_t caretColumn = 0;  // columns before the caret's column in `text`
};

inline constexpr std::size_t MaxEchoColumns = 1000;

// `line` is the source line without its line end; `byteColumn` indexes the byte the caret
// points at, or the line's length for the place just past its end.
SourceEcho echoSourceLine(std::string_view line, std::size_t byteColumn);

// `text` with every byte that is not printable text escaped as \xHH, as in the echo; line
// ends and tabs stay. Text that is printable already is returned unchanged.
std::string printableText(std::string_view text);
