// The pictures of the scene language reference are what the program renders from the
// examples beside them (scripts/make-reference-pictures.sh draws them; its settings are the
// ones below).
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "image/image_io.h"
#include "reference_doc.h"
#include "support/run_program.h"

namespace fs = std::filesystem;

TEST(ReferencePictures, AreWhatTheProgramRendersFromTheirExamples) {
    // The examples run from a copy of scenes/, where "textures/..." resolves.
    TempDir dir;
    fs::copy(RAY_SCENES_DIR, dir.path(), fs::copy_options::recursive);

    std::set<std::string> pictures;
    for (const ReferenceSnippet& snippet : referenceSnippets()) {
        if (snippet.kind != "ray-picture") {
            continue;
        }
        SCOPED_TRACE(snippet.name);
        pictures.insert(snippet.name + ".png");
        dir.write(snippet.name + ".ray", asSceneFile(snippet));
        const ProgramResult run = runProgram(
            RAY_BINARY,
            {"-w", "96", "-r", "3", "-t", "2", snippet.name + ".ray", snippet.name + ".png"},
            dir.path());
        ASSERT_EQ(run.exitCode, 0) << run.err;

        const auto rendered = readImage((dir.path() / (snippet.name + ".png")).string());
        const auto committed = readImage(RAY_DOCS_DIR "/pictures/" + snippet.name + ".png");
        ASSERT_TRUE(rendered && committed) << "run scripts/make-reference-pictures.sh";
        ASSERT_EQ(rendered->width, committed->width);
        ASSERT_EQ(rendered->height, committed->height);
        EXPECT_EQ(std::memcmp(rendered->pixels.get(), committed->pixels.get(),
                              static_cast<std::size_t>(rendered->width) * rendered->height * 3),
                  0)
            << "the picture is out of date: run scripts/make-reference-pictures.sh";
    }
    EXPECT_FALSE(pictures.empty());

    // No picture is left over from an example that is gone.
    std::set<std::string> committed;
    for (const fs::directory_entry& entry : fs::directory_iterator(RAY_DOCS_DIR "/pictures")) {
        committed.insert(entry.path().filename().string());
    }
    EXPECT_EQ(committed, pictures);
}
