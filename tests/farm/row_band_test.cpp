/*
 * Checks that row-band text is parsed strictly, and that a band's place in a picture survives
 * being written as a note and read back. The plain parser accepts a reversed band; the note parser
 * refuses one.
 */
#include "farm/row_band.h"

#include <gtest/gtest.h>

TEST(RowBand, ReadsTwoRowNumbersAndNothingElse) {
    const std::optional<RowBand> band = parseRowBand("0-99");
    ASSERT_TRUE(band);
    EXPECT_EQ(band->first, 0);
    EXPECT_EQ(band->last, 99);
    EXPECT_EQ(band->rows(), 100);
    const std::optional<RowBand> empty = parseRowBand("5-3");  // read; the caller refuses it
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->rows(), -1);
    // The last text starts one past the largest 32-bit int, so an overflowing number must be
    // refused, not wrapped.
    for (const char* bad : {"", "5", "5-", "-5", "1-2-3", " 1-2", "1-2 ", "1 - 2", "+1-2", "1-0x2",
                            "2147483648-2147483649"}) {
        EXPECT_FALSE(parseRowBand(bad)) << bad;
    }
}

TEST(RowBand, NotesReadBackWhatWasWrittenAndRefuseImpossibleBands) {
    const BandPlace place{{3, 7}, 640, 480};
    EXPECT_EQ(bandNoteText(place), "rows 3-7 of 640x480");
    const std::optional<BandPlace> back = parseBandNote(bandNoteText(place));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->band.first, 3);
    EXPECT_EQ(back->band.last, 7);
    EXPECT_EQ(back->width, 640);
    EXPECT_EQ(back->height, 480);
    // Rows count from 0, so a picture 480 high ends at row 479 and a band reaching 480 is refused.
    for (const char* bad :
         {"rows 7-3 of 640x480", "rows 0-480 of 640x480", "rows 0-0 of 0x1", "rows 3-7 of 640x480 ",
          "rows 3-7 of 640 x 480", "Rows 3-7 of 640x480", "rows 3-7", ""}) {
        EXPECT_FALSE(parseBandNote(bad)) << bad;
    }
}
