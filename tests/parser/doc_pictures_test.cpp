// The pictures of the documentation are what the program renders (scripts/make-doc-pictures.sh
// draws them; its settings are the ones below): those of the scene language reference from the
// examples beside them, and the README's from its examples and from the scenes of its gallery.
#include <cstring>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "image/image_io.h"
#include "reference_doc.h"
#include "support/run_program.h"

namespace fs = std::filesystem;

namespace {

const std::vector<std::string> snippetOptions = {"-w", "320", "-r", "3", "-t", "2"};
const fs::path readmePictures = RAY_DOCS_DIR "/pictures/readme";

// Expects the picture in `file` to have exactly the pixels of `committed`.
void expectSamePixels(const fs::path& file, const fs::path& committed) {
    const auto rendered = readImage(file.string());
    const auto stored = readImage(committed.string());
    ASSERT_TRUE(rendered && stored) << "run scripts/make-doc-pictures.sh";
    ASSERT_EQ(rendered->width, stored->width);
    ASSERT_EQ(rendered->height, stored->height);
    EXPECT_EQ(std::memcmp(rendered->pixels.get(), stored->pixels.get(),
                          static_cast<std::size_t>(rendered->width) * rendered->height * 3),
              0)
        << "the picture is out of date: run scripts/make-doc-pictures.sh";
}

// Runs the program in `folder` with `options`, `scene` and `name`.png, and expects that file to
// have exactly the pixels of `committed`.
void expectRendersAsCommitted(const fs::path& folder, std::vector<std::string> options,
                              const std::string& scene, const std::string& name,
                              const fs::path& committed) {
    SCOPED_TRACE(name);
    options.push_back(scene);
    options.push_back(name + ".png");
    const ProgramResult run = runProgram(RAY_BINARY, options, folder);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    expectSamePixels(folder / (name + ".png"), committed);
}

// The names of the regular files in `folder`.
std::set<std::string> filesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            names.insert(entry.path().filename().string());
        }
    }
    return names;
}

struct GalleryEntry {
    std::string name;
    std::vector<std::string> options;
};

// The lines "NAME SCENE OPTIONS..." of docs/pictures/readme/cost_maps.txt: NAME.png is the
// cost map of scenes/SCENE.ray rendered with OPTIONS.
struct CostMapEntry {
    std::string name;
    std::string scene;
    std::vector<std::string> options;
};

// The lines "NAME OPTIONS..." of docs/pictures/readme/gallery.txt.
std::vector<GalleryEntry> galleryEntries() {
    std::vector<GalleryEntry> entries;
    for (const std::string& line : fileLines(readmePictures / "gallery.txt")) {
        std::istringstream words(line);
        GalleryEntry entry;
        if (!(words >> entry.name) || entry.name[0] == '#') {
            continue;
        }
        for (std::string option; words >> option;) {
            entry.options.push_back(option);
        }
        entries.push_back(entry);
    }
    return entries;
}

std::vector<CostMapEntry> costMapEntries() {
    std::vector<CostMapEntry> entries;
    for (const std::string& line : fileLines(readmePictures / "cost_maps.txt")) {
        std::istringstream words(line);
        CostMapEntry entry;
        if (!(words >> entry.name) || entry.name[0] == '#' || !(words >> entry.scene)) {
            continue;
        }
        for (std::string option; words >> option;) {
            entry.options.push_back(option);
        }
        entries.push_back(entry);
    }
    return entries;
}

}  // namespace

TEST(ReferencePictures, AreWhatTheProgramRendersFromTheirExamples) {
    // The examples run from a copy of scenes/, where "textures/..." resolves.
    TempDir dir;
    fs::copy(RAY_SCENES_DIR, dir.path(), fs::copy_options::recursive);

    std::set<std::string> pictures;
    for (const ReferenceSnippet& snippet : referenceSnippets()) {
        if (snippet.kind != "ray-picture") {
            continue;
        }
        pictures.insert(snippet.name + ".png");
        dir.write(snippet.name + ".ray", asSceneFile(snippet));
        expectRendersAsCommitted(dir.path(), snippetOptions, snippet.name + ".ray", snippet.name,
                                 RAY_DOCS_DIR "/pictures/" + snippet.name + ".png");
    }
    EXPECT_FALSE(pictures.empty());
    // No picture is left over from an example that is gone.
    EXPECT_EQ(filesIn(RAY_DOCS_DIR "/pictures"), pictures);
}

TEST(ReadmePictures, ExamplesRenderAloneInAnEmptyFolder) {
    // A reader copies the example into a new folder: nothing else is there.
    const std::string readme = readFile(RAY_SOURCE_DIR "/README.md");
    int examples = 0;
    for (const ReferenceSnippet& snippet : markdownSnippets(RAY_SOURCE_DIR "/README.md")) {
        if (snippet.kind != "ray-picture") {
            continue;
        }
        ++examples;
        EXPECT_NE(readme.find("(docs/pictures/readme/" + snippet.name + ".png)"), std::string::npos)
            << "the README does not show " << snippet.name << ".png";
        TempDir dir;
        dir.write(snippet.name + ".ray", asSceneFile(snippet));
        expectRendersAsCommitted(dir.path(), snippetOptions, snippet.name + ".ray", snippet.name,
                                 readmePictures / (snippet.name + ".png"));
    }
    EXPECT_GT(examples, 0);
}

TEST(ReadmePictures, GalleryIsWhatTheProgramRendersFromTheScenes) {
    // From a folder that holds scenes/, as from the repository root.
    TempDir dir;
    fs::copy(RAY_SCENES_DIR, dir.path() / "scenes", fs::copy_options::recursive);
    const std::string readme = readFile(RAY_SOURCE_DIR "/README.md");

    std::set<std::string> pictures = {"gallery.txt", "cost_maps.txt"};
    for (const GalleryEntry& entry : galleryEntries()) {
        pictures.insert(entry.name + ".png");
        std::vector<std::string> options = entry.options;
        options.insert(options.end(), {"-t", "2"});
        expectRendersAsCommitted(dir.path(), options, "scenes/" + entry.name + ".ray", entry.name,
                                 readmePictures / (entry.name + ".png"));
        EXPECT_NE(readme.find("(docs/pictures/readme/" + entry.name + ".png)"), std::string::npos)
            << "the README does not show " << entry.name << ".png";
    }
    EXPECT_GT(pictures.size(), 2u);

    // The cost maps, on one thread: with antialiasing, a corner two threads share may be
    // traced by both, which would count its work twice.
    const std::size_t before = pictures.size();
    for (const CostMapEntry& entry : costMapEntries()) {
        SCOPED_TRACE(entry.name);
        pictures.insert(entry.name + ".png");
        std::vector<std::string> options = entry.options;
        options.insert(options.end(), {"-t", "1", "--cost-map", entry.name + ".png",
                                       "scenes/" + entry.scene + ".ray", "picture.png"});
        const ProgramResult run = runProgram(RAY_BINARY, options, dir.path());
        ASSERT_EQ(run.exitCode, 0) << run.err;
        expectSamePixels(dir.path() / (entry.name + ".png"), readmePictures / (entry.name + ".png"));
        EXPECT_NE(readme.find("(docs/pictures/readme/" + entry.name + ".png)"), std::string::npos)
            << "the README does not show " << entry.name << ".png";
    }
    EXPECT_GT(pictures.size(), before);

    // Every other file of the folder is the picture of a README example.
    for (const ReferenceSnippet& snippet : markdownSnippets(RAY_SOURCE_DIR "/README.md")) {
        if (snippet.kind == "ray-picture") {
            pictures.insert(snippet.name + ".png");
        }
    }
    EXPECT_EQ(filesIn(readmePictures), pictures);
}
