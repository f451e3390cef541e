/*
 * Checks two steps of saving an image: how the chosen filter's number sets the file extension and
 * whether a quality is asked for, and how the typed quality text becomes an int.
 */
#include "ui/save_choice.h"

#include <gtest/gtest.h>

#include "ui/integer_text.h"

// Numbers that match no filter, such as -1 and 7, are treated like All Files.
TEST(SaveChoice, FilterDecidesFormatAndWhetherToAsk) {
    struct Case {
        int filter;
        const char* extension;
        bool ask;
    } cases[] = {
        {0, ".png", false},  // PNG Image File
        {1, ".jpg", true},   // JPEG Image File: ask for the quality
        {2, ".jpg", false},  // All Files: JPEG at the default quality
        {-1, ".jpg", false}, {7, ".jpg", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        const SaveChoice choice = saveChoiceFor(c.filter);
        EXPECT_EQ(choice.extension, c.extension);
        EXPECT_EQ(choice.askQuality, c.ask);
    }
    EXPECT_EQ(DefaultJpegQuality, 95);
}

// Reading does not limit the value to a quality range, so 250 and -5 come through unchanged. Text
// without leading digits gives 0, and numbers too large for an int stop at its ends.
TEST(SaveChoice, QualityTextIsReadLikeAtoi) {
    struct Case {
        const char* text;
        int quality;
    } cases[] = {
        {"95", 95},
        {"  50", 50},
        {"+7", 7},
        {"-5", -5},
        {"250", 250},
        {"80abc", 80},
        {"abc", 0},
        {"", 0},
        {nullptr, 0},
        {"99999999999999999999", 2147483647},
        {"-99999999999999999999", -2147483647 - 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(null)");
        EXPECT_EQ(readInteger(c.text), c.quality);
    }
}
