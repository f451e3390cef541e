/*
 * Keeps a block's attribute keywords as bits indexed by kind code; see() tests a bit before
 * setting it, and require() only tests.
 */
#include "parser/once_only_attributes.h"

#include "parser/parser_exceptions.h"

namespace {

// std::bitset's test and set throw std::out_of_range from 64 up.
std::size_t codeOf(TokenKind keyword) { return static_cast<std::size_t>(keyword); }

}  // namespace

void OnceOnlyAttributes::see(TokenKind keyword) {
    if (seen.test(codeOf(keyword))) {
        throw SyntaxErrorException("Repeated '" + KindName(keyword) + "' attribute", tokenizer);
    }
    seen.set(codeOf(keyword));
}

void OnceOnlyAttributes::require(TokenKind keyword) const {
    if (!seen.test(codeOf(keyword))) {
        throw SyntaxErrorException("Expected: '" + KindName(keyword) + "'", tokenizer);
    }
}
