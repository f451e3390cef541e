/*
 * Runs readWholeNumber over a table of texts and compares each result with an optional int, which
 * is empty where the text must be refused.
 */
#include "cli/integer_text.h"

#include <climits>
#include <optional>

#include <gtest/gtest.h>

// Command-line numbers: a sign and digits, nothing else; too large a number is clamped.
TEST(IntegerText, WholeNumbersOnly) {
    // Twenty nines exceed an int and give INT_MAX, while "1e2" is refused outright, not read as 1
    // or 100.
    const struct {
        const char* text;
        std::optional<int> value;
    } cases[] = {
        {"100", 100},
        {"+7", 7},
        {"-5", -5},
        {"007", 7},
        {"-0", 0},
        {"99999999999999999999", INT_MAX},
        {"-99999999999999999999", INT_MIN},
        {"1e2", std::nullopt},
        {"12abc", std::nullopt},
        {"2.9", std::nullopt},
        {"abc", std::nullopt},
        {" 5", std::nullopt},
        {"5 ", std::nullopt},
        {"", std::nullopt},
        {"-", std::nullopt},
        {"+-1", std::nullopt},
        {"0x10", std::nullopt},
        {nullptr, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(null)");
        EXPECT_EQ(readWholeNumber(c.text), c.value);
    }
}
