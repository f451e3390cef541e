// One picture rendered as bands of rows (-y) and stacked again (-m): every band equals the same
// rows of a whole render, and bands that do not fit are refused.
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "image/image_io.h"
#include "support/run_program.h"

namespace fs = std::filesystem;

namespace {

// A folder holding the showcase scene (glass, mirrors, textures and a mesh) and its textures,
// so the program runs inside it with relative names.
class ShowcaseDir {
public:
    // Without copy options, fs::copy takes the files directly inside textures but no subfolders.
    // The scene and its textures keep their places relative to each other, so the names inside the
    // scene still resolve.
    ShowcaseDir() {
        fs::copy_file(fs::path(RAY_SCENES_DIR) / "showcase.ray", dir.path() / "showcase.ray");
        fs::copy(fs::path(RAY_SCENES_DIR) / "textures", dir.path() / "textures");
    }
    ProgramResult ray(const std::vector<std::string>& args) const {
        return runProgram(RAY_BINARY, args, dir.path());
    }
    // The result may be empty, so the tests assert it before they look at the pixels.
    std::optional<Image> read(const std::string& name) const {
        return readImage((dir.path() / name).string());
    }
    bool has(const std::string& name) const { return fs::exists(dir.path() / name); }
    // For tests that put further files beside the scene, such as an edited copy or a file that is
    // no picture.
    const TempDir& temp() const { return dir; }

private:
    TempDir dir;
};

// Takes the first list by value and extends that copy, so the options shared by all the runs of a
// round stay unchanged.
std::vector<std::string> concat(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::string joined(const std::vector<std::string>& args) {
    std::string text;
    for (const std::string& a : args) {
        text += a + " ";
    }
    return text;
}

// Rows first to last (top row 0) of an image whose rows are stored bottom first.
std::vector<unsigned char> topRows(const Image& image, int first, int last) {
    // Pixels are three bytes each, and rows follow one another without padding.
    const std::size_t rowBytes = static_cast<std::size_t>(image.width) * 3;
    std::vector<unsigned char> bytes;
    for (int row = first; row <= last; ++row) {
        // In an image 25 rows high, top row 0 is stored as row 24 and top row 24 as row 0. Copying
        // row by row from the top makes bands and whole pictures comparable although their heights
        // differ.
        const unsigned char* start = &image.pixels[(image.height - 1 - row) * rowBytes];
        bytes.insert(bytes.end(), start, start + rowBytes);
    }
    return bytes;
}

// Splits rows 0 to height - 1 into bands ending at the given last rows.
std::vector<std::pair<int, int>> bandsEndingAt(const std::vector<int>& lastRows) {
    // Each band starts one row below the end of the one before, so there are no gaps or overlaps:
    // the last rows 6 and 24 give the bands 0-6 and 7-24.
    std::vector<std::pair<int, int>> bands;
    int first = 0;
    for (int last : lastRows) {
        bands.push_back({first, last});
        first = last + 1;
    }
    return bands;
}

}  // namespace

// Each round renders the whole picture once, then every band of the split with the same options,
// and finally merges the bands. Comparing the bands before the merge tells a wrong render from
// wrong stacking.
TEST(Bands, EveryBandEqualsTheRowsOfTheWholeRender) {
    const ShowcaseDir dir;
    struct Split {
        int width;
        std::vector<int> lastRows;  // the bands, from the top
    };
    // One band; two uneven bands; one band per row of a tiny image.
    const int wideHeight = 25;  // 40 pixels wide at the camera's aspect ratio
    const int tinyHeight = 8;   // 12 pixels wide
    std::vector<int> everyRow;
    for (int row = 0; row < tinyHeight; ++row) {
        everyRow.push_back(row);
    }
    // Rows count from 0, so the last band ends at the height minus one: 24 for the 40-pixel-wide
    // picture.
    const Split splits[] = {{40, {wideHeight - 1}}, {40, {6, wideHeight - 1}}, {12, everyRow}};

    for (const char* antialias : {"-A", "-a"}) {
        for (const char* depth : {"0", "3"}) {
            for (const char* threads : {"1", "3"}) {
                for (const Split& split : splits) {
                    const std::vector<std::string> options = {
                        antialias, "-r", depth, "-t", threads, "-w", std::to_string(split.width)};
                    SCOPED_TRACE(joined(options));
                    // Every round writes whole.png again, so a failed run must stop the test here,
                    // before the picture of an earlier round is read.
                    ASSERT_EQ(dir.ray(concat(options, {"showcase.ray", "whole.png"})).exitCode, 0);
                    const std::optional<Image> whole = dir.read("whole.png");
                    ASSERT_TRUE(whole);
                    // Ties the heights written above to what the program really renders. With
                    // another height the last band would end too early or lie outside the image.
                    ASSERT_EQ(whole->height, split.lastRows.back() + 1);

                    // The name after -m is the output; the band images follow it.
                    std::vector<std::string> merge = {"-m", "merged.png"};
                    for (const auto& [first, last] : bandsEndingAt(split.lastRows)) {
                        // Both ends belong to the band: 0-6 is seven rows, hence the + 1 in the
                        // height check below.
                        const std::string rows = std::to_string(first) + "-" + std::to_string(last);
                        const std::string name = "band-" + rows + ".png";
                        const ProgramResult r =
                            dir.ray(concat(options, {"-y", rows, "showcase.ray", name}));
                        ASSERT_EQ(r.exitCode, 0) << rows << ": " << r.err;
                        const std::optional<Image> band = dir.read(name);
                        ASSERT_TRUE(band);
                        EXPECT_EQ(band->width, whole->width);
                        EXPECT_EQ(band->height, last - first + 1);
                        // Row 0 of the band image is row `first` of the whole picture.
                        EXPECT_EQ(topRows(*band, 0, band->height - 1), topRows(*whole, first, last))
                            << "rows " << rows;
                        // Position 2 is just behind -m and the output name, so each new band goes
                        // in front of the earlier ones. The split at row 6 ends as band-7-24.png,
                        // band-0-6.png: the merge has to find the order itself, not take it from
                        // the arguments.
                        merge.insert(merge.begin() + 2, name);  // any order will do
                    }
                    const ProgramResult merged = dir.ray(merge);
                    ASSERT_EQ(merged.exitCode, 0) << merged.err;
                    EXPECT_EQ(merged.out, "");
                    const std::optional<Image> stacked = dir.read("merged.png");
                    ASSERT_TRUE(stacked);
                    EXPECT_EQ(stacked->width, whole->width);
                    EXPECT_EQ(topRows(*stacked, 0, stacked->height - 1),
                              topRows(*whole, 0, whole->height - 1));
                }
            }
        }
    }
}

// The size goes to standard output and messages go to standard error, so a failed query leaves
// standard output empty.
TEST(Bands, SizeIsPrintedForTheOptions) {
    const ShowcaseDir dir;
    const ProgramResult r = dir.ray({"-w", "40", "-a", "-i", "showcase.ray"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "40 25\n");
    EXPECT_EQ(r.err, "");

    const ProgramResult missing = dir.ray({"-i"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.err, "no input name.\n");
    const ProgramResult noScene = dir.ray({"-i", "absent.ray"});
    EXPECT_EQ(noScene.exitCode, 1);
    EXPECT_NE(noScene.err.find("Unable to load ray file 'absent.ray'"), std::string::npos);
    EXPECT_EQ(noScene.out, "");
}

TEST(Bands, BadBandsAreRefusedAndWriteNothing) {
    const ShowcaseDir dir;
    struct Case {
        std::string band;
        std::string err;
    };
    // The first three bands are well formed but empty or outside the 25 rows that a width of 40
    // gives; 0-25 is one row too many. The others are no pair of row numbers: a part is missing or
    // extra, is not a number, carries a sign, or is too large for a 32-bit int, which must be
    // refused and not wrapped round.
    const Case cases[] = {
        {"5-3", "Row band '5-3' is empty: LAST must not be smaller than FIRST.\n"},
        {"0-25", "Row band 0-25 is outside the image: its rows are 0 to 24.\n"},
        {"30-40", "Row band 30-40 is outside the image: its rows are 0 to 24.\n"},
        {"7",
         "Invalid row band '7': give FIRST-LAST, two row numbers counted from the top row 0.\n"},
        {"1-2-3",
         "Invalid row band '1-2-3': give FIRST-LAST, two row numbers counted from the top row "
         "0.\n"},
        {"a-3",
         "Invalid row band 'a-3': give FIRST-LAST, two row numbers counted from the top row 0.\n"},
        {"+1-3",
         "Invalid row band '+1-3': give FIRST-LAST, two row numbers counted from the top row 0.\n"},
        {"0-99999999999",
         "Invalid row band '0-99999999999': give FIRST-LAST, two row numbers "
         "counted from the top row 0.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.band);
        const ProgramResult r = dir.ray({"-w", "40", "-y", c.band, "showcase.ray", "band.png"});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
        EXPECT_FALSE(dir.has("band.png"));
    }
    // An option in the place of the band is not taken as its value, so -w does not become a row
    // band.
    const ProgramResult absent = dir.ray({"-y", "-w", "40", "showcase.ray", "band.png"});
    EXPECT_EQ(absent.exitCode, 1);
    // Finding the text at position 0 means that the output starts with it; more may follow.
    EXPECT_EQ(absent.err.rfind("Missing value for option '-y'.\n", 0), 0u);
}

// First renders a set of bands that each break one rule when merged, then checks every refusal by
// its full message. Only top.png and bottom.png belong together.
TEST(Bands, BandsThatDoNotFitAreRefusedAndWriteNothing) {
    const ShowcaseDir dir;
    // Next to top.png with rows 0-9, middle.png overlaps in rows 5-9, lower.png leaves out rows 10
    // and 11, and below.png leaves out row 10. At width 24 the picture has 15 rows, so narrow.png
    // ends at its last row but belongs to a smaller picture.
    for (const auto& [width, rows, name] :
         {std::tuple{"40", "0-9", "top.png"}, std::tuple{"40", "10-24", "bottom.png"},
          std::tuple{"40", "5-14", "middle.png"}, std::tuple{"40", "12-24", "lower.png"},
          std::tuple{"40", "11-24", "below.png"}, std::tuple{"24", "10-14", "narrow.png"}}) {
        ASSERT_EQ(dir.ray({"-w", width, "-y", rows, "showcase.ray", name}).exitCode, 0);
    }
    // The lower rows again, with other options or from an edited scene.
    ASSERT_EQ(
        dir.ray({"-w", "40", "-r", "2", "-y", "10-24", "showcase.ray", "deeper.png"}).exitCode, 0);
    // Like bottom.png, these bands cover rows 10-24 at width 40. Together with top.png they fill
    // the picture exactly, so the differing render is the only reason left to refuse them.
    ASSERT_EQ(dir.ray({"-w", "40", "-a", "-y", "10-24", "showcase.ray", "smoother.png"}).exitCode,
              0);
    ASSERT_EQ(dir.ray({"-w", "40", "-B", "-y", "10-24", "showcase.ray", "listed.png"}).exitCode, 0);
    ASSERT_EQ(
        dir.ray({"-w", "40", "--cutoff", "0.5", "-y", "10-24", "showcase.ray", "cut.png"}).exitCode,
        0);
    // The added line is only a comment, yet a band from the edited scene must count as one from
    // another scene.
    fs::copy_file(dir.temp().path() / "showcase.ray", dir.temp().path() / "edited.ray");
    { std::ofstream(dir.temp().path() / "edited.ray", std::ios::app) << "// edited\n"; }
    // The unnamed stream above is closed at the end of its statement, so the added line is in the
    // file before the program reads it.
    ASSERT_EQ(dir.ray({"-w", "40", "-y", "10-24", "edited.ray", "edited.png"}).exitCode, 0);
    ASSERT_EQ(dir.ray({"-w", "40", "showcase.ray", "whole.png"}).exitCode, 0);
    // A band whose note does not match its pixels.
    const std::optional<Image> top = dir.read("top.png");
    ASSERT_TRUE(top);
    // The note claims rows 0 to 10, which is eleven rows, while the pixels copied from top.png are
    // only ten.
    ASSERT_TRUE(writeImage((dir.temp().path() / "forged.png").string(), top->pixels.get(),
                           top->width, top->height, ".png", 95,
                           {{"ray band", "rows 0-10 of 40x25"}}));
    dir.temp().write("text.png", "not a picture");
    // A folder as the output name makes the writing fail after the bands themselves have been
    // found to fit.
    fs::create_directory(dir.temp().path() / "folder");

    // The message names top.png first, so this serves only cases where top.png is compared with
    // the named band.
    auto differentRenders = [](const std::string& name) {
        return "Bands do not fit together: 'top.png' and '" + name +
               "' are from different renders (another scene, or other -r, -a, -b, --accel, "
               "--cutoff or --camera options).\n";
    };
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    // Gaps and overlaps are reported from the top of the picture down, whatever the order of the
    // arguments. With bottom.png, middle.png and top.png, rows 10 to 14 are doubled as well, but
    // the message names the higher overlap, rows 5 to 9. The same file given twice overlaps with
    // itself.
    const Case cases[] = {
        {{"-m", "out.png"}, "No band images to merge.\n"},
        {{"-m", "out.png", "top.png", "absent.png"}, "Unable to read band image 'absent.png'.\n"},
        {{"-m", "out.png", "text.png"}, "Unable to read band image 'text.png'.\n"},
        {{"-m", "out.png", "whole.png"},
         "'whole.png' is not a band image: it has no band note matching its size.\n"},
        {{"-m", "out.png", "forged.png", "bottom.png"},
         "'forged.png' is not a band image: it has no band note matching its size.\n"},
        {{"-m", "out.png", "top.png", "narrow.png", "bottom.png"},
         "Bands do not fit together: 'top.png' is from a 40 x 25 picture, 'narrow.png' from a "
         "24 x 15 one.\n"},
        {{"-m", "out.png", "top.png"},
         "Bands do not fit together: rows 10 to 24 are in no band.\n"},
        {{"-m", "out.png", "bottom.png"},
         "Bands do not fit together: rows 0 to 9 are in no band.\n"},
        {{"-m", "out.png", "top.png", "lower.png"},
         "Bands do not fit together: rows 10 to 11 are in no band.\n"},
        {{"-m", "out.png", "top.png", "below.png"},
         "Bands do not fit together: row 10 is in no band.\n"},
        {{"-m", "out.png", "bottom.png", "middle.png", "top.png"},
         "Bands do not fit together: rows 5 to 9 are in both 'top.png' and 'middle.png'.\n"},
        {{"-m", "out.png", "top.png", "top.png", "bottom.png"},
         "Bands do not fit together: rows 0 to 9 are in both 'top.png' and 'top.png'.\n"},
        {{"-m", "out.png", "top.png", "deeper.png"}, differentRenders("deeper.png")},
        {{"-m", "out.png", "top.png", "smoother.png"}, differentRenders("smoother.png")},
        {{"-m", "out.png", "top.png", "listed.png"}, differentRenders("listed.png")},
        {{"-m", "out.png", "top.png", "cut.png"}, differentRenders("cut.png")},
        {{"-m", "out.png", "top.png", "edited.png"}, differentRenders("edited.png")},
        {{"-m", "folder", "top.png", "bottom.png"},
         "Unable to write image file 'folder'.\n'folder' is a folder.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(joined(c.args));
        const ProgramResult r = dir.ray(c.args);
        EXPECT_EQ(r.exitCode, 1);
        // The whole of standard error is compared, so exactly one complaint may appear for each
        // case.
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
        // Checked after every case, so a refused merge cannot leave an out.png that a later check
        // would take for its own.
        EXPECT_FALSE(dir.has("out.png"));
    }
    // The failed write must not have replaced the folder with a file.
    EXPECT_TRUE(fs::is_directory(dir.temp().path() / "folder"));
    // The same bands that fit make the whole picture.
    const ProgramResult good = dir.ray({"-m", "out.png", "bottom.png", "top.png"});
    // The bands are given bottom first, and this success shows that the refusals above came from
    // the other bands and not from these two.
    EXPECT_EQ(good.exitCode, 0) << good.err;
    const std::optional<Image> whole = dir.read("whole.png");
    const std::optional<Image> out = dir.read("out.png");
    ASSERT_TRUE(whole && out);
    EXPECT_EQ(topRows(*out, 0, 24), topRows(*whole, 0, 24));
}
