#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "math/vec3.h"
#include "math/vec4.h"
#include "parser/tokenizer.h"

// The readers of single values that every kind of block shares, and the attribute form
// (keyword "=" value [";"]). The parsers of blocks build on it; errors are thrown as
// SyntaxErrorException at the tokenizer's place.
class ValueReader {
public:
    explicit ValueReader(Tokenizer& tokenizer) : tokenizer(tokenizer) {}

    double ParseScalar();
    std::string ParseIdent();
    bool ParseBoolean();
    Vec3 ParseVec3();
    Vec4 ParseVec4();
    // N numbers separated by ",", read in order (nothing before the first or after the last).
    template <std::size_t N>
    std::array<double, N> ParseScalars();
    // Replaces the contents of `values` with the list read.
    void ParseScalarList(std::vector<double>& values);

    // The attribute readers take the keyword their block has already peeked.
    double ParseScalarAttribute();
    bool ParseBooleanAttribute();
    Vec3 ParseVec3Attribute();
    Vec4 ParseVec4Attribute();
    std::string ParseNameAttribute();

    [[noreturn]] void SyntaxError(const std::string& message);
    // SyntaxError for a block that found no keyword it takes next. When the next token is a
    // word within two edits of a keyword, the report adds "Did you mean '<keyword>'?".
    [[noreturn]] void KeywordExpected(const std::string& message);

protected:
    Tokenizer& tokenizer;

private:
    template <class ReadValue>
    auto ParseAttribute(ReadValue readValue);
};

template <std::size_t N>
std::array<double, N> ValueReader::ParseScalars() {
    static_assert(N > 0);
    std::array<double, N> values;
    values[0] = ParseScalar();
    for (std::size_t i = 1; i < N; ++i) {
        tokenizer.Consume(TokenKind::Comma);
        values[i] = ParseScalar();
    }
    return values;
}
