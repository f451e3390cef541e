#include "parser/tokenizer.h"

#include <locale.h>

#include <array>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "parser/keyword_hint.h"
#include "parser/parser_exceptions.h"

namespace {

// ASCII-only classification: bytes outside 7-bit ASCII are neither letters, digits nor white
// space (and <cctype> must never see a negative char). One table lookup per character.
enum CharClass : unsigned char {
    WhiteSpace = 1,        // blank, tab, line end, carriage return, vertical tab, form feed
    Letter = 2,            // ASCII letters
    Digit = 4,             // 0 to 9
    NumberMark = 8,        // the other characters of a number: "-", "." and "e"
    IdentifierMark = 16,   // the other characters of an identifier: "_" and "-"
    IdentifierStart = 32,  // letters and "_"
    NumberStart = 64,      // digits, "-" and "."
};

constexpr std::array<unsigned char, 256> charClasses = [] {
    std::array<unsigned char, 256> table{};
    for (unsigned char c : {' ', '\t', '\n', '\r', '\v', '\f'}) {
        table[c] |= WhiteSpace;
    }
    for (int c = 'a'; c <= 'z'; ++c) {
        table[c] |= Letter;
        table[c - 'a' + 'A'] |= Letter;
    }
    for (int c = '0'; c <= '9'; ++c) {
        table[c] |= Digit;
    }
    for (unsigned char c : {'-', '.', 'e'}) {
        table[c] |= NumberMark;
    }
    for (unsigned char c : {'_', '-'}) {
        table[c] |= IdentifierMark;
    }
    for (int c = 0; c < 256; ++c) {
        if ((table[c] & Letter) || c == '_') {
            table[c] |= IdentifierStart;
        }
        if ((table[c] & Digit) || c == '-' || c == '.') {
            table[c] |= NumberStart;
        }
    }
    return table;
}();

// The kind of each punctuation character; None for every other character.
constexpr std::array<TokenKind, 256> punctuationKinds = [] {
    std::array<TokenKind, 256> table{};
    table['('] = TokenKind::LParen;
    table[')'] = TokenKind::RParen;
    table['{'] = TokenKind::LBrace;
    table['}'] = TokenKind::RBrace;
    table[','] = TokenKind::Comma;
    table[';'] = TokenKind::Semicolon;
    table['='] = TokenKind::Equals;
    return table;
}();

bool hasClass(char c, unsigned char classes) {
    return (charClasses[static_cast<unsigned char>(c)] & classes) != 0;
}
bool isDigit(char c) { return hasClass(c, Digit); }
bool isWhiteSpace(char c) { return hasClass(c, WhiteSpace); }

// A stray character as shown in "unexpected character" messages. Bytes that are not printable
// ASCII (UTF-8 pieces, NUL, control codes) would vanish or garble the text, so they appear as
// \xHH.
std::string describeCharacter(char c) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7f) {
        return std::string(1, c);
    }
    char hex[8];
    std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned>(byte));
    return hex;
}

std::string unexpectedCharacter(char c) {
    return "unexpected character: '" + describeCharacter(c) + "'";
}

}  // namespace

Tokenizer::Tokenizer(std::istream& in, bool traceTokens) : reader(in), trace(traceTokens) {}

void Tokenizer::SkipWhiteSpaceAndComments() {
    for (;;) {
        while (isWhiteSpace(current)) {  // NUL, the end of the input, is no white space
            Advance();
        }
        if (current != '/') {
            return;
        }
        Advance();
        if (current == '/') {
            // Line comment: up to the line end or the end of the input.
            while (current != '\n' && !reader.AtEnd()) {
                Advance();
            }
        } else if (current == '*') {
            // Block comment: ends at the first "*/"; comments do not nest.
            commentLine = reader.LineNumber();
            commentColumn = reader.Column() - 1;
            commentText = reader.LineBuffer();
            Advance();
            for (;;) {
                if (reader.AtEnd()) {
                    throw SyntaxErrorException(
                        "Unterminated comment in line " + std::to_string(commentLine), *this);
                }
                if (current == '*') {
                    Advance();
                    if (current == '/') {
                        Advance();
                        commentLine = 0;
                        break;
                    }
                    continue;  // the new character may itself start the "*/"
                }
                Advance();
            }
        } else {
            throw SyntaxErrorException(unexpectedCharacter(current), *this);
        }
    }
}

void Tokenizer::ScanNext() {
    if (hasClass(current, WhiteSpace) || current == '/') {
        SkipWhiteSpaceAndComments();
    }
    if (reader.AtEnd()) {
        next.kind = TokenKind::EndOfFile;  // token column kept
    } else {
        tokenColumn = reader.Column();
        reader.MarkTokenLine();
        if (hasClass(current, NumberStart)) {
            ScanNumber();
        } else if (hasClass(current, IdentifierStart)) {
            ScanIdentifier();
        } else if (current == '"') {
            ScanString();
        } else {
            ScanPunctuation();
        }
        tokenEndColumn = reader.Column();  // no token spans lines: still the token's line
    }
    slot = Slot::Scanned;
    if (trace) {
        std::cout << "Token read: " << Build(next)->ToString() << std::endl;
    }
}

// Identifiers and numbers never hold a line end, so each is a run of the current line, read
// in place (the line's final "\n" ends the run at the latest).
void Tokenizer::ScanIdentifier() {
    const char* begin = reader.Here();
    const char* end = begin;
    while (hasClass(*end, Letter | Digit | IdentifierMark)) {
        ++end;
    }
    next.text.assign(begin, end);
    current = reader.Skip(static_cast<std::size_t>(end - begin));
    const TokenKind keyword = LookupKeyword(next.text);
    next.kind = keyword != TokenKind::None ? keyword : TokenKind::Ident;
}

void Tokenizer::ScanString() {
    Advance();  // past the opening quote
    next.text.clear();
    while (current != '"') {
        if (current == '\n' || reader.AtEnd()) {
            throw SyntaxErrorException("Unterminated string constant", *this);
        }
        next.text += current;
        Advance();
    }
    Advance();  // past the closing quote
    next.kind = TokenKind::Ident;
}

void Tokenizer::ScanNumber() {
    // "+" and "E" never belong to a number; the conversion reads the valid leading part.
    const char* begin = reader.Here();
    const char* end = begin;
    while (hasClass(*end, Digit | NumberMark)) {
        ++end;
    }
    next.kind = TokenKind::Scalar;
    next.value = NumberValue(begin, end);
    current = reader.Skip(static_cast<std::size_t>(end - begin));
}

void Tokenizer::ScanPunctuation() {
    const TokenKind kind = punctuationKinds[static_cast<unsigned char>(current)];
    if (kind == TokenKind::None) {
        throw SyntaxErrorException(unexpectedCharacter(current), *this);
    }
    Advance();
    next.kind = kind;
}

Tokenizer::ReportPlace Tokenizer::PlaceForReport() const {
    auto withoutLineEnd = [](const std::string& buffer) {
        return std::string_view(buffer).substr(0, buffer.size() - 1);
    };
    if (commentLine != 0) {
        return {commentLine, withoutLineEnd(commentText), commentColumn, true, false};
    }
    if (!reader.AtEnd()) {
        return {reader.LineNumber(), withoutLineEnd(reader.LineBuffer()), tokenColumn, true,
                false};
    }
    if (reader.MarkedLine() == 0) {
        return {1, {}, 0, false, true};  // nothing but blanks and comments, or nothing at all
    }
    return {reader.MarkedLine(), withoutLineEnd(reader.MarkedLineBuffer()), tokenEndColumn, true,
            true};
}

std::unique_ptr<Token> Tokenizer::Build(const Scanned& token) const {
    switch (token.kind) {
        case TokenKind::Ident:
            return std::make_unique<IdentToken>(token.text);
        case TokenKind::Scalar:
            return std::make_unique<ScalarToken>(token.value);
        default:
            return std::make_unique<Token>(token.kind);
    }
}

std::unique_ptr<Token>& Tokenizer::SlotObject() {
    if (slot == Slot::Empty) {
        ScanNext();
    }
    if (slot == Slot::Scanned) {
        pushedBack = Build(next);
        slot = Slot::Object;
    }
    return pushedBack;
}

std::unique_ptr<Token> Tokenizer::Get() {
    std::unique_ptr<Token> token = std::move(SlotObject());
    slot = Slot::Empty;
    if (!token) {
        throw ParserFatalException("didn't get a token");
    }
    return token;
}

const Token* Tokenizer::Peek() { return SlotObject().get(); }

void Tokenizer::UnGet(std::unique_ptr<Token> token) {
    if (slot != Slot::Empty) {
        throw ParserFatalException("trying to UnGet more than one token");
    }
    if (token) {
        pushedBack = std::move(token);
        slot = Slot::Object;
    }
}

std::unique_ptr<Token> Tokenizer::Expect(TokenKind kind) {
    std::unique_ptr<Token> token = Get();
    if (token->Kind != kind) {
        KindMismatch(kind, token->Kind,
                     token->Kind == TokenKind::Ident ? token->Ident() : std::string());
    }
    return token;
}

bool Tokenizer::CondGet(TokenKind kind) {
    if (PeekKind() != kind) {
        return false;
    }
    Drop();
    return true;
}

double Tokenizer::ExpectScalarOtherwise() {
    if (slot == Slot::Object) {
        return Expect(TokenKind::Scalar)->Value();
    }
    slot = Slot::Empty;
    KindMismatch(TokenKind::Scalar, next.kind, {});
}

std::string Tokenizer::PeekedWord() {
    if (PeekKind() != TokenKind::Ident) {
        return {};
    }
    return slot == Slot::Scanned ? next.text : pushedBack->Ident();
}

void Tokenizer::DropMismatch(TokenKind expected, TokenKind found) {
    const std::string word = PeekedWord();
    Drop();
    KindMismatch(expected, found, word);
}

void Tokenizer::KindMismatch(TokenKind expected, TokenKind found, std::string_view word) {
    // A word met where a keyword was required may be that keyword misspelt.
    const bool keywordExpected = expected == TokenKind::MagicWord || expected == TokenKind::True ||
                                 expected == TokenKind::False || expected >= TokenKind::Camera;
    throw SyntaxErrorException(
        KindName(expected) + " expected, " + KindName(found) + " found instead!", *this,
        keywordExpected && found == TokenKind::Ident ? KeywordHint(word) : std::string());
}

double NumberValue(const char* begin, const char* end) {
    // A whole number of up to 15 digits (every mesh index) is exact as a double: read it
    // directly. "-0" gives -0, as from strtod.
    const bool negative = begin != end && *begin == '-';
    const char* digits = negative ? begin + 1 : begin;
    if (digits != end && end - digits <= 15) {
        std::uint64_t whole = 0;
        const char* p = digits;
        while (p != end && isDigit(*p)) {
            whole = whole * 10 + static_cast<std::uint64_t>(*p - '0');
            ++p;
        }
        if (p == end) {
            const auto value = static_cast<double>(whole);
            return negative ? -value : value;
        }
    }
    // from_chars reads the same longest leading number and rounds it correctly, as strtod
    // does, without a string or a locale; it refuses what strtod gives 0 for.
    double value = 0.0;
    const std::errc error = std::from_chars(begin, end, value).ec;
    if (error == std::errc()) {
        return value;
    }
    if (error == std::errc::invalid_argument) {
        return 0.0;
    }
    // Out of range: strtod's infinity, zero or subnormal. Independent of the process's locale,
    // so "1.5" always reads as one and a half.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return strtod_l(std::string(begin, end).c_str(), nullptr, cLocale);
}
