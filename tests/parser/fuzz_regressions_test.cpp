// Replays the fuzzer's seed corpus and every input that once failed.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "tests/fuzz/fuzz_scene.h"

TEST(FuzzRegressions, EveryStoredInputLoadsOrFailsCleanly) {
    int replayed = 0;
    for (const char* folder : {"corpus", "regressions"}) {
        const std::filesystem::path dir = std::filesystem::path(RAY_FUZZ_DIR) / folder;
        for (const auto& entry : std::filesystem::directory_iterator(dir)) {
            if (!entry.is_regular_file() || entry.path().filename() == ".keep") {
                continue;
            }
            SCOPED_TRACE(entry.path().string());
            std::ifstream file(entry.path(), std::ios::binary);
            const std::string data((std::istreambuf_iterator<char>(file)),
                                   std::istreambuf_iterator<char>());
            fuzzOneScene(reinterpret_cast<const std::uint8_t*>(data.data()), data.size());
            ++replayed;
        }
    }
    EXPECT_GT(replayed, 0);
}
