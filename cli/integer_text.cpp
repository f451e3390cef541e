/*
 * Turns command-line text into int values with strtol, clamping out-of-range numbers; the strict
 * reader checks the characters first and then hands the text to the lenient one.
 */
#include "cli/integer_text.h"

#include <cctype>
#include <climits>
#include <cstdlib>

int readInteger(const char* text) {
    if (!text) {
        return 0;
    }
    const long value = std::strtol(text, nullptr, 10);
    if (value > INT_MAX) {
        return INT_MAX;
    }
    if (value < INT_MIN) {
        return INT_MIN;
    }
    return static_cast<int>(value);
}

std::optional<int> readWholeNumber(const char* text) {
    if (!text) {
        return std::nullopt;
    }
    // Skips at most one sign, so "-" and "" both end here and are refused, while "+-5" fails the
    // digit check.
    const char* digits = text + (*text == '-' || *text == '+' ? 1 : 0);
    if (*digits == '\0') {
        return std::nullopt;
    }
    for (const char* c = digits; *c != '\0'; ++c) {
        if (!std::isdigit(static_cast<unsigned char>(*c))) {
            return std::nullopt;
        }
    }
    // Only digits after the sign: strtol reads them all, saturating at long's range.
    return readInteger(text);
}
