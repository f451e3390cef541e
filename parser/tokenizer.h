#pragma once

#include <istream>
#include <memory>
#include <string>

#include "parser/line_reader.h"
#include "parser/token.h"

// Turns a scene file into tokens with one token of look-ahead. Tokens are handed to the
// caller, who owns them; a peeked token stays with the tokenizer.
class Tokenizer {
public:
    // `trace` echoes every scanned token to standard output.
    Tokenizer(std::istream& in, bool trace);

    std::unique_ptr<Token> Get();
    // The next token, left in the push-back slot (repeated calls return the same token).
    const Token* Peek();
    // Throws ParserFatalException when a token is already pushed back.
    void UnGet(std::unique_ptr<Token> token);
    // The next token if it has this kind, else SyntaxErrorException naming both kinds.
    std::unique_ptr<Token> Expect(TokenKind kind);
    // Takes and drops the next token when it has this kind.
    bool CondGet(TokenKind kind);

    int LineNumber() const { return reader.LineNumber(); }
    // Column where the most recently scanned token (other than EOF) began.
    int TokenColumn() const { return tokenColumn; }
    LineReader& Reader() { return reader; }

private:
    void Advance() { current = reader.Advance(); }
    void SkipWhiteSpaceAndComments();
    std::unique_ptr<Token> ScanIdentifier();
    std::unique_ptr<Token> ScanString();
    std::unique_ptr<Token> ScanNumber();
    std::unique_ptr<Token> ScanPunctuation();

    LineReader reader;
    char current = ' ';
    std::unique_ptr<Token> pushedBack;
    int tokenColumn = 0;
    bool trace;
};
