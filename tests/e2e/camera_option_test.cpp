// --camera through the program: the attributes act as if written into the scene's last camera
// block, in the picture, its size and its bands; cameras that cannot see and text that cannot
// be read are refused with nothing written.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "image/image_io.h"
#include "support/run_program.h"

namespace {

// Two camera blocks: the attributes go into the second.
std::string scene(const std::string& lastBlockExtra = "") {
    return "QOV-raytracer 1.1\n"
           "camera { position = (0, 0, 8); viewdir = (0, 0, -1); updir = (0, 1, 0); }\n"
           "camera { fov = 45; aspectratio = 1.5; " +
           lastBlockExtra +
           "}\n"
           "directional_light { direction = (-1, -1, -1); color = (1, 1, 1); }\n"
           "ambient_light { color = (0.2, 0.2, 0.2); }\n"
           "sphere { material = { diffuse = (0.8, 0.2, 0.2); } }\n"
           "translate(1.5, 0.5, -1, box { material = { diffuse = (0.2, 0.8, 0.2); } })\n";
}

ProgramResult ray(const TempDir& dir, const std::vector<std::string>& args) {
    return runProgram(RAY_BINARY, args, dir.path());
}

Image rendered(const TempDir& dir, const std::vector<std::string>& args) {
    const ProgramResult r = ray(dir, args);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::optional<Image> image = readImage((dir.path() / args.back()).string());
    if (!image) {
        ADD_FAILURE() << "no image " << args.back();
        return {};
    }
    return std::move(*image);
}

bool samePixels(const Image& a, const Image& b) {
    return a.width == b.width && a.height == b.height &&
           std::equal(a.pixels.get(), a.pixels.get() + a.width * a.height * 3, b.pixels.get());
}

std::string noteOf(const Image& image, const std::string& keyword) {
    for (const ImageNote& note : image.notes) {
        if (note.keyword == keyword) {
            return note.text;
        }
    }
    return "";
}

}  // namespace

TEST(CameraOption, RendersAsTheFileWithTheAttributesInItsLastCameraBlock) {
    TempDir dir;
    dir.write("s.ray", scene());
    const struct {
        std::vector<std::string> option;
        std::string edit;  // the same attributes, written into the file's last block
    } cases[] = {
        {{"--camera", "position = (1, 2, 5);"}, "position = (1, 2, 5);"},
        {{"--camera=fov = 30; aspectratio = 2"}, "fov = 30; aspectratio = 2;"},
        {{"--camera", "look_at = (0.5, 0, 0); updir = (0, 1, 0.2);"},
         "look_at = (0.5, 0, 0); updir = (0, 1, 0.2);"},
    };
    const Image plain = rendered(dir, {"-w", "48", "s.ray", "plain.png"});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.edit);
        dir.write("edited.ray", scene(c.edit));
        std::vector<std::string> args = {"-w", "48"};
        args.insert(args.end(), c.option.begin(), c.option.end());
        args.insert(args.end(), {"s.ray", "option.png"});
        const Image byOption = rendered(dir, args);
        const Image byFile = rendered(dir, {"-w", "48", "edited.ray", "file.png"});
        EXPECT_TRUE(samePixels(byOption, byFile));
        EXPECT_FALSE(samePixels(byOption, plain));  // the attributes did change the view

        // -i tells the size the camera gives.
        args.erase(args.end() - 2, args.end());
        args.insert(args.end(), {"-i", "s.ray"});
        const ProgramResult size = ray(dir, args);
        EXPECT_EQ(size.exitCode, 0) << size.err;
        EXPECT_EQ(size.out, "48 " + std::to_string(byFile.height) + "\n");
    }
}

// A band rendered with --camera is part of that picture only: its rows equal the whole
// render's, and its fingerprint is not the one of the band without --camera.
TEST(CameraOption, BandsCarryTheCameraInTheirFingerprint) {
    TempDir dir;
    dir.write("s.ray", scene());
    const std::vector<std::string> camera = {"--camera", "position = (1, 2, 5);"};
    const auto band = [&](bool withCamera, const std::string& rows, const std::string& name) {
        std::vector<std::string> args = {"-w", "30", "-y", rows};
        if (withCamera) {
            args.insert(args.end(), camera.begin(), camera.end());
        }
        args.insert(args.end(), {"s.ray", name});
        return rendered(dir, args);
    };
    const Image top = band(true, "0-9", "top.png");
    const Image bottom = band(true, "10-19", "bottom.png");
    const Image plainTop = band(false, "0-9", "plain_top.png");
    EXPECT_EQ(noteOf(top, "ray render"), noteOf(bottom, "ray render"));
    EXPECT_NE(noteOf(top, "ray render"), noteOf(plainTop, "ray render"));
    EXPECT_FALSE(samePixels(top, plainTop));

    const ProgramResult merged = ray(dir, {"-m", "merged.png", "top.png", "bottom.png"});
    ASSERT_EQ(merged.exitCode, 0) << merged.err;
    const ProgramResult mixed = ray(dir, {"-m", "mixed.png", "plain_top.png", "bottom.png"});
    EXPECT_EQ(mixed.exitCode, 1);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "mixed.png"));

    std::vector<std::string> whole = {"-w", "30"};
    whole.insert(whole.end(), camera.begin(), camera.end());
    whole.insert(whole.end(), {"s.ray", "whole.png"});
    const Image picture = rendered(dir, whole);
    ASSERT_EQ(picture.height, 20);
    const std::optional<Image> stacked = readImage((dir.path() / "merged.png").string());
    ASSERT_TRUE(stacked);
    EXPECT_TRUE(samePixels(*stacked, picture));
}

// Refusals: a camera the attributes cannot make (found with the scene, in the parser's words)
// and text the parser cannot read (found before the scene is read: it is missing here).
TEST(CameraOption, RefusalsWriteNothing) {
    TempDir dir;
    dir.write("s.ray", scene());
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"--camera", "viewdir = (0, 0, 0); updir = (0, 1, 0);", "s.ray", "out.png"},
         "In --camera: viewdir is (0, 0, 0), which points nowhere; give another viewdir\n"},
        {{"--camera", "viewdir = (0, 0, 0); updir = (0, 1, 0);", "-i", "s.ray"},
         "In --camera: viewdir is (0, 0, 0), which points nowhere; give another viewdir\n"},
        {{"--camera", "fov = 180;", "s.ray", "out.png"},
         "In --camera: fov is 180 degrees, but it must be above 0 and below 180; give another "
         "fov\n"},
        {{"--camera", "viewdir = (0, 2, 0); updir = (0, 1, 0);", "s.ray", "out.png"},
         "In --camera: the view direction is parallel to updir; give another updir\n"},
        // As in a file, a viewdir needs an updir in its own block.
        {{"--camera", "viewdir = (1, 0, -1);", "s.ray", "out.png"},
         "In --camera: Expected: 'updir'\n"},
        {{"--camera", "position = (1, 2;", "missing.ray", "out.png"},
         "In --camera:\n# position = (1, 2;\n\n                  ^\n"
         "Line 1: syntax error: Comma expected, Semicolon found instead!\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[1]);
        const ProgramResult r = ray(dir, c.args);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
        EXPECT_FALSE(std::filesystem::exists(dir.path() / "out.png"));
    }
}
