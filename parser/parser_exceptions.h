#pragma once

#include <string>
#include <string_view>

#include "parser/tokenizer.h"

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
// and "Line <n>: syntax error: <message>". At the end of the input the caret stands just past
// the last token, on its line; for a block comment that never closes, under its "/*".
// Line and Column (both from 1, the column counting bytes) give the caret's place.
class SyntaxErrorException : public ParserException {
public:
    std::string FormattedText;
    int Line = 0;
    int Column = 0;

    SyntaxErrorException(std::string message, Tokenizer& tokenizer);
    // The same report at a place kept earlier (KeptPlace), headed "Line <n>: <heading>:" in
    // place of "syntax error" for errors of another kind found at a place in the file.
    SyntaxErrorException(std::string message, const Tokenizer::ReportPlace& place,
                         LineReader& reader, std::string_view heading);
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
