/*
 * Turns tokens into single values for the block parsers, which share one tokenizer with these
 * readers. A reader consumes exactly the tokens of its value, so calls follow the order of the
 * text and the next one starts right behind. The attribute readers pass a member pointer to
 * ParseAttribute, which wraps that value in its keyword, equals sign and optional semicolon.
 */
#include "parser/value_reader.h"

#include "parser/keyword_hint.h"
#include "parser/parser_exceptions.h"

void ValueReader::SyntaxError(const std::string& message) {
    throw SyntaxErrorException(message, tokenizer);
}

void ValueReader::KeywordExpected(const std::string& message) {
    throw SyntaxErrorException(message, tokenizer, KeywordHint(tokenizer.PeekedWord()));
}

double ValueReader::ParseScalar() { return tokenizer.ExpectScalar(); }

std::string ValueReader::ParseIdent() { return tokenizer.Expect(TokenKind::Ident)->Ident(); }

bool ValueReader::ParseBoolean() {
    // The token is only peeked until its kind is known: KeywordExpected builds its hint from the
    // word still waiting.
    const TokenKind kind = tokenizer.PeekKind();
    if (kind != TokenKind::True && kind != TokenKind::False) {
        KeywordExpected("Expected boolean");
    }
    tokenizer.Skip();
    return kind == TokenKind::True;
}

Vec3 ValueReader::ParseVec3() {
    tokenizer.Consume(TokenKind::LParen);
    const auto [x, y, z] = ParseScalars<3>();
    tokenizer.Consume(TokenKind::RParen);
    return {x, y, z};
}

Vec4 ValueReader::ParseVec4() {
    tokenizer.Consume(TokenKind::LParen);
    const auto [x, y, z, w] = ParseScalars<4>();
    tokenizer.Consume(TokenKind::RParen);
    return {x, y, z, w};
}

void ValueReader::ParseScalarList(std::vector<double>& values) {
    values.clear();
    tokenizer.Consume(TokenKind::LParen);
    // "()" ends here with an empty list. In "(1, 2)" the loop takes the comma and the 2, then
    // stops at ")"; "(1 2)" fails at the missing comma.
    if (!tokenizer.CondGet(TokenKind::RParen)) {
        values.push_back(ParseScalar());
        while (!tokenizer.CondGet(TokenKind::RParen)) {
            tokenizer.Consume(TokenKind::Comma);
            values.push_back(ParseScalar());
        }
    }
}

// keyword "=" value [";"]: the shared form of every attribute.
template <class ReadValue>
auto ValueReader::ParseAttribute(ReadValue readValue) {
    tokenizer.Skip();
    tokenizer.Consume(TokenKind::Equals);
    auto value = (this->*readValue)();
    tokenizer.CondGet(TokenKind::Semicolon);
    return value;
}

// ParseAttribute's return type is deduced from its body, so these callers must stay below it.
double ValueReader::ParseScalarAttribute() { return ParseAttribute(&ValueReader::ParseScalar); }
bool ValueReader::ParseBooleanAttribute() { return ParseAttribute(&ValueReader::ParseBoolean); }
Vec3 ValueReader::ParseVec3Attribute() { return ParseAttribute(&ValueReader::ParseVec3); }
Vec4 ValueReader::ParseVec4Attribute() { return ParseAttribute(&ValueReader::ParseVec4); }
std::string ValueReader::ParseNameAttribute() { return ParseAttribute(&ValueReader::ParseIdent); }
