#pragma once

#include <string>

class Tokenizer;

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
};
