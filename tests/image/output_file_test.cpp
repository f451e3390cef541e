/*
 * Follows output paths through symbolic links and checks that writing to an unusable path returns
 * false instead of hanging.
 */
#include "image/output_file.h"

#include <filesystem>
#include <vector>

#include <gtest/gtest.h>

#include "image/image_io.h"
#include "support/run_program.h"

namespace fs = std::filesystem;

namespace {

const std::vector<unsigned char> Quad = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};

}  // namespace

TEST(OutputFileTest, LinksResolveStepByStepFromEachLinksFolder) {
    TempDir dir;
    fs::create_directory(dir.path() / "sub");
    fs::create_symlink("sub/inner", dir.path() / "outer");       // relative to dir
    fs::create_symlink("target.png", dir.path() / "sub/inner");  // relative to sub
    // target.png does not exist: a path still to be created must resolve too.
    EXPECT_EQ(resolveLinks((dir.path() / "outer").string()),
              (dir.path() / "sub/target.png").string());

    // A link to itself has no end, which is reported as an empty string.
    fs::create_symlink("loop", dir.path() / "loop");
    EXPECT_EQ(resolveLinks((dir.path() / "loop").string()), "");
    EXPECT_FALSE(writeImage((dir.path() / "loop").string(), Quad.data(), 2, 2, ".png", 95));
}

TEST(OutputFileTest, FifoWithoutAReaderFailsInsteadOfWaiting) {
    TempDir dir;
    const fs::path fifo = dir.path() / "pipe.png";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A plain blocking open for writing would wait here for a reader.
    EXPECT_FALSE(writeImage(fifo.string(), Quad.data(), 2, 2, ".png", 95));
    // The failed write must not remove or replace the pipe.
    EXPECT_TRUE(fs::is_fifo(fifo));
}
