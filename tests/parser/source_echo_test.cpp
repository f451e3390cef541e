// The source line of an error report as shown on screen, and the caret's column under it.
#include "parser/source_echo.h"

#include <string>

#include <gtest/gtest.h>

namespace {

// One line to echo and what should be shown. byteColumn counts source bytes from 0, while
// caretColumn counts columns of the shown text; the two part ways once a tab, an escape or a
// multi-byte character stands before the caret.
struct EchoCase {
    const char* name;
    // A std::string rather than a C string, so that a line can hold a NUL byte.
    std::string line;
    std::size_t byteColumn;
    std::string text;
    std::size_t caretColumn;
};

// GoogleTest finds this overload by argument type and prints the case's name instead of its raw
// contents.
void PrintTo(const EchoCase& c, std::ostream* out) { *out << c.name; }

class SourceEchoCases : public testing::TestWithParam<EchoCase> {};

TEST_P(SourceEchoCases, ShowsTheLineAndPlacesTheCaret) {
    const SourceEcho echo = echoSourceLine(GetParam().line, GetParam().byteColumn);
    EXPECT_EQ(echo.text, GetParam().text);
    EXPECT_EQ(echo.caretColumn, GetParam().caretColumn);
}

// In "control bytes" the caret is on byte 7: a, \x00, b, \x1B and [2J take 1 + 4 + 1 + 4 + 3
// columns, giving 13. Literals such as "a\x7F" "b" are split because b is a hex digit and would
// otherwise join the escape.
INSTANTIATE_TEST_SUITE_P(
    Lines, SourceEchoCases,
    testing::Values(
        EchoCase{"plain text unchanged", "sphere { x }", 9, "sphere { x }", 9},
        EchoCase{"just past the end", "fov = 30", 8, "fov = 30", 8},
        // Tab stops every 8 columns of the source line.
        EchoCase{"leading tabs", "\t\tfoo", 2, "                foo", 16},
        EchoCase{"tab after text", "ab\tc", 3, "ab      c", 8},
        EchoCase{"caret on a tab", "a\tb", 1, "a       b", 1},
        EchoCase{"control bytes", std::string("a\0b\x1B[2Jc", 8), 7, "a\\x00b\\x1B[2Jc", 13},
        EchoCase{"DEL", "a\x7F" "b", 2, "a\\x7Fb", 5},
        EchoCase{"Windows line end dropped", "a b\r", 2, "a b", 2},
        EchoCase{"carriage return inside", "a\rb", 2, "a\\x0Db", 5},
        EchoCase{"UTF-8 kept, one column each", "caf\xC3\xA9 x", 6, "caf\xC3\xA9 x", 5},
        EchoCase{"caret on a UTF-8 character", "\xE2\x82\xAC", 0, "\xE2\x82\xAC", 0},
        EchoCase{"malformed UTF-8 escaped", "\xC3( \xFF \xE2\x82 x", 8,
                 "\\xC3( \\xFF \\xE2\\x82 x", 20},
        EchoCase{"overlong form escaped", "\xC0\xAF", 0, "\\xC0\\xAF", 0},
        EchoCase{"surrogate escaped", "\xED\xA0\x80", 0, "\\xED\\xA0\\x80", 0},
        // Characters that reorder text or show nothing are escaped, byte by byte.
        EchoCase{"direction override", "a\xE2\x80\xAE" "b", 4, "a\\xE2\\x80\\xAEb", 13},
        EchoCase{"C1 control", "\xC2\x9B" "x", 2, "\\xC2\\x9Bx", 8},
        EchoCase{"soft hyphen", "a\xC2\xAD" "b", 3, "a\\xC2\\xADb", 9},
        EchoCase{"zero-width joiner", "a\xE2\x80\x8D" "b", 4, "a\\xE2\\x80\\x8Db", 13},
        EchoCase{"tag character", "\xF3\xA0\x80\x81", 0, "\\xF3\\xA0\\x80\\x81", 0}));

TEST(SourceEcho, ALongLineShowsAWindowAroundTheCaret) {
    const std::string line = std::string(1000, 'a') + "X" + std::string(1000, 'b');
    const SourceEcho echo = echoSourceLine(line, 1000);
    EXPECT_EQ(echo.text.substr(0, 3), "...");
    EXPECT_EQ(echo.text.substr(echo.text.size() - 3), "...");
    // The window itself is MaxEchoColumns wide; the 6 more are the dots at both ends.
    EXPECT_EQ(echo.text.size(), MaxEchoColumns + 6);
    EXPECT_EQ(echo.text[echo.caretColumn], 'X');

    // Near either end only that end is cut; the caret still stands on its byte.
    const SourceEcho start = echoSourceLine(line, 2);
    EXPECT_EQ(start.text, std::string(MaxEchoColumns, 'a') + "...");
    EXPECT_EQ(start.caretColumn, 2u);
    const SourceEcho end = echoSourceLine(line, line.size());
    EXPECT_EQ(end.text, "..." + std::string(MaxEchoColumns, 'b'));
    // The caret is just past the last byte, so it stands one column after the final b: 3 dots plus
    // the full window.
    EXPECT_EQ(end.caretColumn, MaxEchoColumns + 3);

    // Escapes are never cut in half: a cut piece becomes blanks, so columns still agree.
    const std::string binary = std::string(300, '\x01') + "X" + std::string(300, '\x01');
    // Each \x01 byte takes four columns, so the X at byte 300 would stand at column 1200 of the
    // uncut text.
    const SourceEcho escaped = echoSourceLine(binary, 300);
    EXPECT_EQ(escaped.text.substr(escaped.caretColumn, 1), "X");
    EXPECT_EQ(escaped.text.size(), MaxEchoColumns + 6);
    std::string rest = escaped.text;
    for (std::size_t at; (at = rest.find("\\x01")) != std::string::npos;) {
        rest.erase(at, 4);
    }
    // With the whole escapes removed, a halved one would leave stray characters here. Only three
    // blanks remain, in place of the escape cut at the right edge.
    EXPECT_EQ(rest, "...X   ...");
}

TEST(SourceEcho, PrintableTextEscapesOnlyWhatIsNotText) {
    // Newlines and tabs pass through unchanged here, whereas echoSourceLine expands tabs to
    // blanks.
    EXPECT_EQ(printableText("Line 2: name 'caf\xC3\xA9'\n\tok"),
              "Line 2: name 'caf\xC3\xA9'\n\tok");
    // The explicit length of 6 carries the text past its NUL byte.
    EXPECT_EQ(printableText(std::string("'a\0\xFF\x1B'", 6)), "'a\\x00\\xFF\\x1B'");
    EXPECT_EQ(printableText("'soft\xC2\xADhyphen'"), "'soft\\xC2\\xADhyphen'");
}

}  // namespace
