#pragma once

#include <bitset>

#include "parser/token.h"

class Tokenizer;

// The attributes of one block that may be given at most once, some of them required. Errors
// are reported at the tokenizer's current place, so call see() once the attribute's keyword
// is peeked and require() once the block's closing brace is.
class OnceOnlyAttributes {
public:
    explicit OnceOnlyAttributes(Tokenizer& tokenizer) : tokenizer(tokenizer) {}

    // Records the attribute; a second one is refused as "Repeated '<keyword>' attribute".
    void see(TokenKind keyword);
    // Refuses a block without the attribute as "Expected: '<keyword>'".
    void require(TokenKind keyword) const;

private:
    Tokenizer& tokenizer;
    std::bitset<64> seen;  // by kind code
};
