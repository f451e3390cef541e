#include "window/save_choice.h"

#include <gtest/gtest.h>

#include "cli/integer_text.h"

TEST(SaveChoice, FilterDecidesFormatAndWhetherToAsk) {
    struct Case {
        int filter;
        const char* path;
        const char* extension;
        bool ask;
    } cases[] = {
        {0, "/tmp/a.png", ".png", false},  // PNG Image File
        {0, "/tmp/a", ".png", false},
        {1, "/tmp/a.jpg", ".jpg", true},   // JPEG Image File: ask for the quality
        {1, "/tmp/a.png", ".jpg", true},   // the JPEG filter wins over a .png name
        {2, "/tmp/a.png", ".jpg", false},  // All Files: JPEG at the default quality
        {-1, "a", ".jpg", false},
        {7, "a", ".jpg", false},
        // A JPEG name with the PNG filter: JPEG, with the quality asked as for the JPEG filter.
        {0, "/tmp/a.jpg", ".jpg", true},
        {0, "/tmp/a.JPEG", ".jpg", true},
        {0, "b.Jpg", ".jpg", true},
        // Only the name's own ending counts.
        {0, "/tmp/x.jpg/a.png", ".png", false},
        {0, "/tmp/x.jpg/", ".png", false},
        {0, "/tmp/.jpg", ".png", false},
        {0, "/tmp/a.jpgx", ".png", false},
        {0, "/tmp/ajpg", ".png", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.filter) + " " + c.path);
        const SaveChoice choice = saveChoiceFor(c.filter, c.path);
        EXPECT_EQ(choice.extension, c.extension);
        EXPECT_EQ(choice.askQuality, c.ask);
    }
    EXPECT_EQ(DefaultJpegQuality, 95);
}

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
