// Replays the fuzzer's seed corpus and every input that once failed.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "tests/fuzz/fuzz_image.h"
#include "tests/fuzz/fuzz_scene.h"

namespace {

using FuzzOne = bool (*)(const std::uint8_t*, std::size_t);

// Feeds every file of a folder under the fuzzing folder to `fuzzOne`, expecting each to be
// accepted when `seeds` (a seed that fails would not lead the fuzzer anywhere). Returns how many
// files there were.
int replay(const char* folder, FuzzOne fuzzOne, bool seeds) {
    int replayed = 0;
    const std::filesystem::path dir = std::filesystem::path(RAY_FUZZ_DIR) / folder;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (!entry.is_regular_file() || entry.path().filename() == ".keep") {
            continue;
        }
        SCOPED_TRACE(entry.path().string());
        std::ifstream file(entry.path(), std::ios::binary);
        const std::string data((std::istreambuf_iterator<char>(file)),
                               std::istreambuf_iterator<char>());
        const bool accepted =
            fuzzOne(reinterpret_cast<const std::uint8_t*>(data.data()), data.size());
        if (seeds) {
            EXPECT_TRUE(accepted);
        }
        ++replayed;
    }
    return replayed;
}

}  // namespace

TEST(FuzzRegressions, EveryStoredSceneLoadsOrFailsCleanly) {
    EXPECT_GT(replay("corpus", fuzzOneScene, true), 0);
    replay("regressions", fuzzOneScene, false);
}

TEST(FuzzRegressions, EveryStoredImageDecodesOrFailsCleanly) {
    EXPECT_GT(replay("image_corpus", fuzzOneImage, true), 0);
    replay("image_regressions", fuzzOneImage, false);
}
