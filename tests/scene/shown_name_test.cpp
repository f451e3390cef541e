// Names from a scene file as messages quote them: long ones by their two ends.
#include "scene/shown_name.h"

#include <string>

#include <gtest/gtest.h>

namespace {

TEST(ShownName, ShortNamesStayWhole) {
    EXPECT_EQ(shownName(""), "");
    EXPECT_EQ(shownName("shiny_blue"), "shiny_blue");
    const std::string longest(MaxShownNameBytes, 'n');
    EXPECT_EQ(shownName(longest), longest);
}

TEST(ShownName, LongNamesKeepTheirEnds) {
    const std::string name = "head" + std::string(2 << 20, 'x') + "tail";
    const std::string shown = shownName(name);
    EXPECT_EQ(shown.size(), MaxShownNameBytes);
    EXPECT_EQ(shown, "head" + std::string(95, 'x') + "..." + std::string(94, 'x') + "tail");
}

TEST(ShownName, CutsFallBetweenCharacters) {
    // Two-byte characters with the head's cut falling inside one: it keeps one byte less.
    std::string name;
    for (int i = 0; i < 150; ++i) {
        name += "\xC3\xA9";  // é
    }
    std::string expected;
    for (int i = 0; i < 49; ++i) {
        expected += "\xC3\xA9";
    }
    expected += "...";
    for (int i = 0; i < 49; ++i) {
        expected += "\xC3\xA9";
    }
    EXPECT_EQ(shownName(name), expected);
    // Bytes that start no character: a cut moves at most a character's length, then cuts.
    EXPECT_LE(shownName(std::string(1000, '\x80')).size(), MaxShownNameBytes);
}

}  // namespace
