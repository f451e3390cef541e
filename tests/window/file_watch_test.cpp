/*
 * Checks how FileWatch reports changes to a file on disk. Each call to check compares the file
 * with what was seen before, and a new state must be seen by two calls in a row before it is
 * reported as Settled, so the number and order of calls matter in these tests.
 */
#include "window/file_watch.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "support/run_program.h"

namespace {

using Change = FileWatch::Change;

TEST(FileWatch, ReportsASettledChangeOnceAndNothingWhileTheFileStaysAsItIs) {
    TempDir dir;
    const std::string path = dir.write("scene.ray", "first").string();
    FileWatch watch;
    watch.watch(path);
    EXPECT_EQ(watch.check(), Change::None);
    EXPECT_FALSE(watch.differs());

    // The new text also differs in length, so the two states can be told apart even when both
    // writes get the same timestamp.
    dir.write("scene.ray", "second, longer");
    // Asking differs does not use up the change: the next check still starts at Settling.
    EXPECT_TRUE(watch.differs());
    EXPECT_EQ(watch.check(), Change::Settling);  // seen once: may still be being written
    EXPECT_EQ(watch.check(), Change::Settled);   // the same state again: take it
    EXPECT_EQ(watch.check(), Change::None);      // and only once
    EXPECT_FALSE(watch.differs());
}

TEST(FileWatch, AFileStillChangingIsNotTaken) {
    TempDir dir;
    const std::string path = dir.write("scene.ray", "a").string();
    FileWatch watch;
    watch.watch(path);
    dir.write("scene.ray", "ab");
    EXPECT_EQ(watch.check(), Change::Settling);
    dir.write("scene.ray", "abc");
    // The second write starts the wait again, so Settled needs one more check without a change.
    EXPECT_EQ(watch.check(), Change::Settling);
    EXPECT_EQ(watch.check(), Change::Settled);
}

TEST(FileWatch, RemovalAndReturnAreChanges) {
    TempDir dir;
    const std::string path = dir.write("scene.ray", "a").string();
    FileWatch watch;
    watch.watch(path);
    std::filesystem::remove(path);
    EXPECT_EQ(watch.check(), Change::Settling);
    EXPECT_EQ(watch.check(), Change::Settled);
    // The content is the same as at the start, but the state last taken was a missing file, so the
    // return counts as a change.
    dir.write("scene.ray", "a");
    EXPECT_EQ(watch.check(), Change::Settling);
    EXPECT_EQ(watch.check(), Change::Settled);
}

TEST(FileWatch, NothingWatchedReportsNothing) {
    FileWatch watch;
    EXPECT_EQ(watch.check(), Change::None);
    EXPECT_FALSE(watch.differs());
}

}  // namespace
