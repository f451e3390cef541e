#pragma once

#include <string>
#include <string_view>

#include "parser/tokenizer.h"

class LineReader;

// Every error of the scene language travels as one of these, thrown by value and caught by
// reference in the scene loader. Catch SyntaxErrorException first: it carries the report.
class ParserException {
public:
    std::string Message;

    explicit ParserException(std::string message) : Message(std::move(message)) {}
};

// A state well-formed input cannot cause (wrong token content, a second push-back, ...).
class ParserFatalException : public ParserException {
public:
    using ParserException::ParserException;
};

// An error at a place in the file. FormattedText is the full report shown to the user: the
// source line (once per line, shown as printable text), a caret under the last scanned token,
// and "Line <n>: syntax error: <message>", then the hint, if any, on a line of its own. At the
// end of the input the caret stands just past the last token, on its line; for a block
// comment that never closes, under its "/*".
// Line and Column (both from 1, the column counting bytes) give the caret's place.
class SyntaxErrorException : public ParserException {
public:
    std::string FormattedText;
    int Line = 0;
    int Column = 0;

    // `hint`: a line of help after the message, such as "Did you mean 'sphere'?"; empty
    // for none.
    SyntaxErrorException(std::string message, Tokenizer& tokenizer, std::string_view hint = {});
    // The same report at a place kept earlier (KeptPlace), headed "Line <n>: <heading>:" in
    // place of "syntax error" for errors of another kind found at a place in the file.
    SyntaxErrorException(std::string message, const Tokenizer::ReportPlace& place,
                         LineReader& reader, std::string_view heading, std::string_view hint = {});
};

// The headings of reports: a syntax error, and a texture file that cannot be loaded (reported
// at its name in the scene).
inline constexpr std::string_view SyntaxErrorHeading = "syntax error";
inline constexpr std::string_view TextureMapHeading = "Texture mapping exception";

// The tokenizer's report place at the time it is made, kept (with its own copy of the source
// line) while the tokenizer reads on: for an error that shows only later, as a texture file
// found unreadable once the whole map(...) has been read.
class KeptPlace {
public:
    explicit KeptPlace(const Tokenizer& tokenizer);
    Tokenizer::ReportPlace place() const;

private:
    Tokenizer::ReportPlace fields;
    std::string text;
};

// A place in a source line, for a report made after the reader has left the line.
struct SourcePlace {
    int line = 0;      // from 1
    int column = 0;    // index of the byte the caret points at
    std::string text;  // the line without its line end
};

// A parser error found only after the text it concerns was read (a mesh's faces and counts
// are checked at its closing brace). Message is the error itself, shown as any other
// ParserException's; PlaceReport shows the place it concerns as a syntax error report does:
// the source line (once per line), a caret under the place, then "Line <n>: " and the detail.
// Line and Column (both from 1) give the caret's place.
class PlacedParserException : public ParserException {
public:
    std::string PlaceReport;
    int Line = 0;
    int Column = 0;

    // `reader` remembers which source lines reports have shown already.
    PlacedParserException(std::string message, const SourcePlace& place, const std::string& detail,
                          LineReader& reader);
};
