#include "parser/tokenizer.h"

#include <locale.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "parser/parser_exceptions.h"

namespace {

// ASCII-only classification: bytes outside 7-bit ASCII are neither letters, digits nor white
// space (and <cctype> must never see a negative char).
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isWhiteSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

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

// The longest valid leading number of text, 0 when there is none. Independent of the
// process's locale, so "1.5" always reads as one and a half.
double textToDouble(const std::string& text) {
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return strtod_l(text.c_str(), nullptr, cLocale);
}

}  // namespace

Tokenizer::Tokenizer(std::istream& in, bool traceTokens) : reader(in), trace(traceTokens) {}

void Tokenizer::SkipWhiteSpaceAndComments() {
    for (;;) {
        while (isWhiteSpace(current) && current != '\0') {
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
            const int startLine = reader.LineNumber();
            Advance();
            for (;;) {
                if (reader.AtEnd()) {
                    throw SyntaxErrorException(
                        "Unterminated comment in line " + std::to_string(startLine), *this);
                }
                if (current == '*') {
                    Advance();
                    if (current == '/') {
                        Advance();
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

std::unique_ptr<Token> Tokenizer::Get() {
    if (pushedBack) {
        return std::move(pushedBack);
    }
    SkipWhiteSpaceAndComments();
    std::unique_ptr<Token> token;
    if (reader.AtEnd()) {
        token = std::make_unique<Token>(TokenKind::EndOfFile);  // token column kept
    } else {
        tokenColumn = reader.Column();
        if (isLetter(current) || current == '_') {
            token = ScanIdentifier();
        } else if (current == '"') {
            token = ScanString();
        } else if (isDigit(current) || current == '-' || current == '.') {
            token = ScanNumber();
        } else {
            token = ScanPunctuation();
        }
    }
    if (!token) {
        throw ParserFatalException("didn't get a token");
    }
    if (trace) {
        std::cout << "Token read: " << token->ToString() << std::endl;
    }
    return token;
}

std::unique_ptr<Token> Tokenizer::ScanIdentifier() {
    std::string text;
    while (isLetter(current) || isDigit(current) || current == '_' || current == '-') {
        text += current;
        Advance();
    }
    const TokenKind keyword = LookupKeyword(text);
    if (keyword != TokenKind::None) {
        return std::make_unique<Token>(keyword);
    }
    return std::make_unique<IdentToken>(std::move(text));
}

std::unique_ptr<Token> Tokenizer::ScanString() {
    Advance();  // past the opening quote
    std::string text;
    while (current != '"') {
        if (current == '\n' || reader.AtEnd()) {
            throw SyntaxErrorException("Unterminated string constant", *this);
        }
        text += current;
        Advance();
    }
    Advance();  // past the closing quote
    return std::make_unique<IdentToken>(std::move(text));
}

std::unique_ptr<Token> Tokenizer::ScanNumber() {
    // "+" and "E" never belong to a number; the conversion reads the valid leading part.
    std::string text;
    while (isDigit(current) || current == '-' || current == '.' || current == 'e') {
        text += current;
        Advance();
    }
    return std::make_unique<ScalarToken>(textToDouble(text));
}

std::unique_ptr<Token> Tokenizer::ScanPunctuation() {
    TokenKind kind;
    switch (current) {
        case '(':
            kind = TokenKind::LParen;
            break;
        case ')':
            kind = TokenKind::RParen;
            break;
        case '{':
            kind = TokenKind::LBrace;
            break;
        case '}':
            kind = TokenKind::RBrace;
            break;
        case ',':
            kind = TokenKind::Comma;
            break;
        case ';':
            kind = TokenKind::Semicolon;
            break;
        case '=':
            kind = TokenKind::Equals;
            break;
        default:
            throw SyntaxErrorException(unexpectedCharacter(current), *this);
    }
    Advance();
    return std::make_unique<Token>(kind);
}

const Token* Tokenizer::Peek() {
    std::unique_ptr<Token> token = Get();
    const Token* result = token.get();
    UnGet(std::move(token));
    return result;
}

void Tokenizer::UnGet(std::unique_ptr<Token> token) {
    if (pushedBack) {
        throw ParserFatalException("trying to UnGet more than one token");
    }
    pushedBack = std::move(token);
}

std::unique_ptr<Token> Tokenizer::Expect(TokenKind kind) {
    std::unique_ptr<Token> token = Get();
    if (token->Kind != kind) {
        throw SyntaxErrorException(
            KindName(kind) + " expected, " + KindName(token->Kind) + " found instead!", *this);
    }
    return token;
}

bool Tokenizer::CondGet(TokenKind kind) {
    if (Peek()->Kind != kind) {
        return false;
    }
    Get();
    return true;
}
