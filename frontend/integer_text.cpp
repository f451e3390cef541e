/*
 * Parses decimal text with strtol, which itself saturates where long is no wider than int.
 */
#include "frontend/integer_text.h"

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
