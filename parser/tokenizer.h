#pragma once

#include <istream>
#include <memory>
#include <string>
#include <string_view>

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

    // The same operations for callers that need no token object: they act exactly like the
    // ones above (same scanning, same errors) but build no token on the heap.
    // Peek()->Kind.
    TokenKind PeekKind() {
        if (slot == Slot::Empty) {
            ScanNext();
        }
        return slot == Slot::Object ? pushedBack->Kind : next.kind;
    }
    // Get() with the token dropped.
    void Skip() {
        PeekKind();
        Drop();
    }
    // Expect(kind) with the token dropped.
    void Consume(TokenKind kind) {
        const TokenKind found = PeekKind();
        if (found != kind) {
            DropMismatch(kind, found);
        }
        Drop();
    }
    // Expect(TokenKind::Scalar)->Value().
    double ExpectScalar() {
        if (slot == Slot::Empty) {
            ScanNext();
        }
        if (slot == Slot::Scanned && next.kind == TokenKind::Scalar) {
            slot = Slot::Empty;
            return next.value;
        }
        return ExpectScalarOtherwise();
    }

    // The text of the next token (peeked) when it is an identifier, a word or a string;
    // empty for any other token.
    std::string PeekedWord();

    // Where an error report points, and the source line it shows.
    struct ReportPlace {
        int line = 0;                 // from 1
        std::string_view text;        // the line without its line end; empty with no line
        int column = 0;               // index of the byte the caret points at
        bool hasLine = false;         // false when the input held no token at all
        bool endOfInput = false;      // the caret marks where the input's content ends
    };
    // Inside a block comment that never closes: the "/*". At the end of the input: just past
    // the last token, on its line. Otherwise the reader's current line and the token column.
    ReportPlace PlaceForReport() const;

    int LineNumber() const { return reader.LineNumber(); }
    // Column where the most recently scanned token (other than EOF) began.
    int TokenColumn() const { return tokenColumn; }
    LineReader& Reader() { return reader; }

private:
    // A token scanned but not built: the kind, and the value or text its kind carries.
    struct Scanned {
        TokenKind kind = TokenKind::None;
        double value = 0.0;
        std::string text;
    };
    // What the push-back slot holds: nothing, a scanned token not yet built (the common case
    // for tokens only peeked at or dropped), or a token object (peeked or put back).
    enum class Slot { Empty, Scanned, Object };

    void Advance() { current = reader.Advance(); }
    void SkipWhiteSpaceAndComments();
    // Scans the next token into `next` and marks the slot Scanned.
    void ScanNext();
    void ScanIdentifier();
    void ScanString();
    void ScanNumber();
    void ScanPunctuation();
    std::unique_ptr<Token> Build(const Scanned& token) const;
    void Drop() {
        slot = Slot::Empty;
        if (pushedBack) {
            pushedBack.reset();
        }
    }
    // ExpectScalar for a token object in the slot, or a token of another kind.
    double ExpectScalarOtherwise();
    // The slot's token object, building it first when the slot holds a scanned token.
    std::unique_ptr<Token>& SlotObject();
    // `word`: the found token's text when it is an identifier, for the hint that a misspelt
    // keyword gets.
    [[noreturn]] void KindMismatch(TokenKind expected, TokenKind found, std::string_view word);
    // KindMismatch for the token in the slot, which is dropped first.
    [[noreturn]] void DropMismatch(TokenKind expected, TokenKind found);

    LineReader reader;
    char current = ' ';
    Slot slot = Slot::Empty;
    Scanned next;
    std::unique_ptr<Token> pushedBack;
    int tokenColumn = 0;
    int tokenEndColumn = 0;  // column just past the most recently scanned token
    // The block comment being skipped: its line (0 when none), the column of its "/*" and a
    // copy of its line, for the report when the comment never closes.
    int commentLine = 0;
    int commentColumn = 0;
    std::string commentText;
    bool trace;
};

// The value of a number token's text: the longest valid leading decimal number, 0 when there
// is none, as the C library's strtod reads it in the "C" locale (overflow gives an infinity,
// underflow zero or a subnormal).
double NumberValue(const char* begin, const char* end);
