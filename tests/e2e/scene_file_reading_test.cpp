// Reading scene files that are not plain scenes (binary data, NUL bytes, a byte-order mark,
// tabs), reports at the end of a file, and texture maps found from any working folder.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "image/image_io.h"
#include "support/run_program.h"

namespace {

const std::string Head = "QOV-raytracer 1.1\n";
const std::string Camera =
    "camera { position = (0, 0, 5); viewdir = (0, 0, -1); updir = (0, 1, 0); }\n";

ProgramResult ray(const std::filesystem::path& workingFolder,
                  const std::vector<std::string>& args) {
    return runProgram(RAY_BINARY, args, workingFolder);
}

// Text a terminal shows as it is: well-formed UTF-8 without control codes other than line
// ends and tabs.
bool isPrintableUtf8(const std::string& text) {
    for (std::size_t at = 0; at < text.size();) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (byte < 0x80) {
            if ((byte < 0x20 && byte != '\n' && byte != '\t') || byte == 0x7F) {
                return false;
            }
            ++at;
            continue;
        }
        const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC2 ? 2 : 0;
        if (length == 0 || byte > 0xF4 || at + length > text.size()) {
            return false;
        }
        for (std::size_t i = 1; i < length; ++i) {
            if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) {
                return false;
            }
        }
        at += length;
    }
    return true;
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(text.substr(start, end - start));
    }
    return lines;
}

// The echoed source line ("# ..."), the caret line and the "Line N: ..." line of a report.
struct Report {
    std::string echo;
    std::string caret;
    std::string last;
};

Report reportOf(const std::string& err) {
    const std::vector<std::string> lines = linesOf(err);
    Report report;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].starts_with("# ") && i + 3 < lines.size()) {
            report = {lines[i], lines[i + 2], lines[i + 3]};
        }
    }
    return report;
}

}  // namespace

// Binary files, NUL bytes and control codes: a clean message on standard error, never the
// raw bytes.
TEST(SceneFileReading, FilesThatAreNoSceneGivePrintableMessages) {
    TempDir dir;
    std::vector<unsigned char> pixels(16 * 16 * 3, 200);
    ASSERT_TRUE(
        writeImage((dir.path() / "picture.png").string(), pixels.data(), 16, 16, ".png", 0));
    std::string binary;
    for (int i = 0; i < 4096; ++i) {
        binary += static_cast<char>((i * 7919 + 13) % 256);
    }
    dir.write("binary.ray", binary);
    dir.write("nul.ray", Head + Camera + std::string("sphere { }\0\x1B[2J\n", 16));

    for (const char* name : {"picture.png", "binary.ray", "nul.ray"}) {
        const ProgramResult result = ray(dir.path(), {name, "out.png"});
        EXPECT_EQ(result.exitCode, 1) << name;
        EXPECT_TRUE(isPrintableUtf8(result.err)) << name << ": " << result.err;
        EXPECT_NE(result.err.find("syntax error: unexpected character: '\\x"), std::string::npos)
            << name << ": " << result.err;
        EXPECT_FALSE(std::filesystem::exists(dir.path() / "out.png")) << name;
    }
    const Report nul = reportOf(ray(dir.path(), {"nul.ray", "out.png"}).err);
    EXPECT_EQ(nul.echo, "# sphere { }\\x00\\x1B[2J");
    EXPECT_EQ(nul.caret.find('^'), nul.echo.find("\\x00"));
}

TEST(SceneFileReading, AByteOrderMarkBeforeTheHeaderIsSkipped) {
    TempDir dir;
    dir.write("bom.ray", "\xEF\xBB\xBF" + Head + Camera + "sphere { }\n");
    const ProgramResult result = ray(dir.path(), {"-w", "8", "bom.ray", "out.png"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "out.png"));
}

// The caret stands under the token in the echoed line, counted in characters on screen: tabs
// are expanded in the echo, so a terminal shows both lines as they are written.
TEST(SceneFileReading, TheCaretStandsUnderTheTokenOnScreen) {
    TempDir dir;
    dir.write("tabs.ray", Head + "\tcamera {\tfov\t=\t$; }\n");
    const Report tabs = reportOf(ray(dir.path(), {"tabs.ray", "out.png"}).err);
    EXPECT_EQ(tabs.echo.find('\t'), std::string::npos);
    ASSERT_NE(tabs.caret.find('^'), std::string::npos);
    EXPECT_EQ(tabs.echo[tabs.caret.find('^')], '$') << tabs.echo << "\n" << tabs.caret;
    EXPECT_EQ(tabs.last, "Line 2: syntax error: unexpected character: '$'");
}

// At the end of the file the report names the last line that holds a token and points just
// past that token, not at an empty line after the file.
TEST(SceneFileReading, AnErrorAtTheEndNamesTheLastLine) {
    TempDir dir;
    dir.write("cut.ray", Head + Camera + "sphere { material = { diffuse = (1, 0, 0)\n\n// end\n");
    const ProgramResult result = ray(dir.path(), {"cut.ray", "out.png"});
    EXPECT_EQ(result.exitCode, 1);
    const Report cut = reportOf(result.err);
    EXPECT_EQ(cut.echo, "# sphere { material = { diffuse = (1, 0, 0)");
    EXPECT_EQ(cut.caret, std::string(cut.echo.size(), ' ') + "^ end of file");
    EXPECT_EQ(cut.last, "Line 3: syntax error: Expected: material attribute");
}

// Scalar texture maps beside the scene file load whatever the working folder; one named
// relative to the working folder still loads from there.
TEST(SceneFileReading, ScalarMapsLoadFromAnyWorkingFolder) {
    TempDir scenes;
    TempDir elsewhere;
    std::filesystem::create_directory(scenes.path() / "maps");
    const unsigned char grey[3] = {128, 128, 128};
    ASSERT_TRUE(writeImage((scenes.path() / "maps" / "gloss.png").string(), grey, 1, 1, ".png", 0));
    const std::string material =
        "sphere { material = { diffuse = (1, 1, 1); specular = (1, 1, 1); "
        "shininess = map(\"maps/gloss.png\"); index = map(\"maps/gloss.png\"); } }\n";
    const std::filesystem::path scene = scenes.write("shiny.ray", Head + Camera + material);

    ProgramResult result = ray(elsewhere.path(), {"-w", "8", scene.string(), "out.png"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(std::filesystem::exists(elsewhere.path() / "out.png"));
    result = ray(scenes.path(), {"-w", "8", "shiny.ray", "out.png"});
    EXPECT_EQ(result.exitCode, 0) << result.err;

    // The example scene that uses scalar maps renders away from the project's root.
    result = ray(elsewhere.path(),
                 {"-w", "8", std::string(RAY_SCENES_DIR) + "/texture_scalars.ray", "ex.png"});
    EXPECT_EQ(result.exitCode, 0) << result.err;

    // A name found in neither place is reported as written, at its line, with both places.
    const std::filesystem::path missing = scenes.write(
        "missing.ray", Head + Camera + "sphere { material = { index = map(\"none.png\"); } }\n");
    result = ray(elsewhere.path(), {"-w", "8", missing.string(), "out2.png"});
    EXPECT_EQ(result.exitCode, 1);
    const Report report = reportOf(result.err);
    EXPECT_EQ(report.echo, "# sphere { material = { index = map(\"none.png\"); } }");
    EXPECT_EQ(report.caret.find('^'), report.echo.find('"'));
    EXPECT_EQ(report.last,
              "Line 3: Texture mapping exception: Unable to load texture map 'none.png'. No file "
              "was found at '" +
                  (elsewhere.path() / "none.png").string() +
                  "'. It is not beside the scene either: no file was found at '" +
                  (scenes.path() / "none.png").string() + "'.");
}
