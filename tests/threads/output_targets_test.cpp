// Writing to every kind of output target; a pipe's reader runs on a thread of its own.
#include "support/output_targets.h"

#include <vector>

#include <gtest/gtest.h>

#include "image/image_io.h"
#include "support/run_program.h"

namespace {

const std::vector<unsigned char> Quad = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};

}  // namespace

// Every kind of target, through the function both front ends write with.
TEST(OutputFileTest, WritingNeverHarmsWhatThePathNames) {
    for (const OutputTarget& row : outputTargets()) {
        SCOPED_TRACE(row.name);
        TempDir dir;
        PreparedOutputTarget target(row, dir.path());
        target.check(writeImage(target.path().string(), Quad.data(), 2, 2, ".png", 95));
    }
}
