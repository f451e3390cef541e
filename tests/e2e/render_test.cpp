// Rendered pixels of small scenes, checked against values worked out by hand.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "image/image_io.h"
#include "support/run_program.h"

namespace {

const char* const Camera =
    "QOV-raytracer 1.1\n"
    "camera { position = (0, 0, 5); viewdir = (0, 0, -1); updir = (0, 1, 0); }\n";

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Rgb& c) {
    return out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

// Renders `scene` with the options and returns the image (rows bottom first).
Image render(const std::string& scene, const std::vector<std::string>& options) {
    TempDir dir;
    dir.write("in.ray", scene);
    std::vector<std::string> args = options;
    args.push_back("in.ray");
    args.push_back("out.png");
    const ProgramResult r = runProgram(RAY_BINARY, args, dir.path());
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::optional<Image> image = readImage((dir.path() / "out.png").string());
    if (!image) {
        ADD_FAILURE() << "no image written";
        return {};
    }
    return std::move(*image);
}

Rgb pixel(const Image& image, int i, int j) {
    const unsigned char* p = &image.pixels[(j * image.width + i) * 3];
    return {p[0], p[1], p[2]};
}

}  // namespace

TEST(Render, FlatEmissiveSquareFillsEveryPixel) {
    const Image image = render(std::string(Camera) +
                                   "scale(20, square { material = { emissive = (0.25, 0.5, "
                                   "0.75); } })\n",
                               {"-w", "6"});
    ASSERT_EQ(image.width, 6);
    ASSERT_EQ(image.height, 6);
    for (int j = 0; j < 6; ++j) {
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(pixel(image, i, j), (Rgb{63, 127, 191})) << i << ", " << j;
        }
    }
}

TEST(Render, LitSphereCentre) {
    // Pixel (5, 5) of 10 x 10 samples the image centre: the sphere's front point, normal +z,
    // lit head-on: diffuse (0.5, 0.25, 0.75) + specular 0.2 * 1^10.
    const Image image =
        render(std::string(Camera) +
                   "directional_light { direction = (0, 0, -1); color = (1, 1, 1); }\n"
                   "sphere { material = { diffuse = (0.5, 0.25, 0.75);\n"
                   "  specular = (0.2, 0.2, 0.2); shininess = 10; } }\n",
               {"-w", "10"});
    EXPECT_EQ(pixel(image, 5, 5), (Rgb{178, 114, 242}));
    EXPECT_EQ(pixel(image, 0, 0), (Rgb{0, 0, 0}));
}

TEST(Render, Shadow) {
    // Floor at z = -1 lit from +z. Pixel column 6 of 8 looks at (1.5, 0, -1), shadowed by the
    // sphere at (1.5, 0, 2) that its own camera ray passes by; column 2 sees (-1.5, 0, -1) lit.
    const Image image = render(
        std::string(Camera) +
            "directional_light { direction = (0, 0, -1); color = (1, 1, 1); }\n"
            "ambient_light { color = (0.5, 0.5, 0.5); }\n"
            "translate(0, 0, -1, scale(20, square { material = { diffuse = (0.8, 0.8, 0.8);\n"
            "  ambient = (0.1, 0.1, 0.1); } }))\n"
            "translate(1.5, 0, 2, scale(0.5, sphere { }))\n",
        {"-w", "8"});
    EXPECT_EQ(pixel(image, 2, 4), (Rgb{216, 216, 216}));
    EXPECT_EQ(pixel(image, 6, 4), (Rgb{12, 12, 12}));
}

TEST(Render, MirrorAtDepthZeroAndOne) {
    // The centre ray meets a mirror and, reflected, a glowing square behind the camera.
    const std::string scene =
        std::string(Camera) +
        "translate(0, 0, -1, scale(20, square { material = { reflective = (1, 1, 1); } }))\n"
        "translate(0, 0, 10, scale(20, square { material = { emissive = (0.25, 0.5, 0.75); } "
        "}))\n";
    EXPECT_EQ(pixel(render(scene, {"-w", "4"}), 2, 2), (Rgb{0, 0, 0}));
    EXPECT_EQ(pixel(render(scene, {"-w", "4", "-r", "1"}), 2, 2), (Rgb{63, 127, 191}));
}

TEST(Render, SameImageWhateverTheThreadCount) {
    const std::string scene =
        std::string(Camera) +
        "point_light { position = (2, 3, 4); color = (1, 1, 1); }\n"
        "ambient_light { color = (0.2, 0.2, 0.2); }\n"
        "material = { diffuse = (0.7, 0.3, 0.2); ambient = (1, 1, 1); specular = (0.5, 0.5, 0.5);"
        " shininess = 20; }\n"
        "translate(-0.6, 0, 0, sphere { })\n"
        "translate(0.9, 0.3, -1, scale(0.7, box { }))\n"
        "translate(0, -1.2, 0, rotate(1, 0, 0, -1.2, cone { }))\n"
        "translate(0, 0, -2, scale(9, square { material = { diffuse = (0.3, 0.6, 0.3);"
        " reflective = (0.3, 0.3, 0.3); } }))\n";
    for (const char* aa : {"-A", "-a"}) {
        SCOPED_TRACE(aa);
        const Image one = render(scene, {"-w", "41", "-r", "2", aa, "-t", "1"});
        for (const char* threads : {"2", "10"}) {
            const Image many = render(scene, {"-w", "41", "-r", "2", aa, "-t", threads});
            ASSERT_EQ(many.width, one.width);
            ASSERT_EQ(many.height, one.height);
            EXPECT_TRUE(std::equal(one.pixels.get(), one.pixels.get() + one.width * one.height * 3,
                                   many.pixels.get()))
                << threads << " threads";
        }
    }
}

// A scene-file matrix may have any fourth row; the tree must still find what testing every
// object finds (here a sphere moved by the fourth column under a fourth row of (0, 0, 0, 2)).
TEST(Render, TreeAndListAgreeForAnyFourthRow) {
    std::string scene = std::string(Camera) +
                        "material = { emissive = (1, 1, 1); }\n"
                        "transform((0.5, 0, 0, 1), (0, 0.5, 0, 0.5), (0, 0, 0.5, 0), (0, 0, 0, 2),"
                        " sphere { })\n";
    for (int i = 0; i < 8; ++i) {  // enough objects for the tree to split
        scene +=
            "translate(" + std::to_string(-2.5 + 0.7 * i) + ", -1.8, 0, scale(0.2, box { }))\n";
    }
    const Image withTree = render(scene, {"-w", "60", "-b"});
    const Image withList = render(scene, {"-w", "60", "-B"});
    ASSERT_EQ(withTree.width, withList.width);
    ASSERT_EQ(withTree.height, withList.height);
    const int bytes = withTree.width * withTree.height * 3;
    EXPECT_TRUE(
        std::equal(withTree.pixels.get(), withTree.pixels.get() + bytes, withList.pixels.get()));
    // The sphere is whole: its disc covers a fair part of the picture.
    EXPECT_GT(std::count(withList.pixels.get(), withList.pixels.get() + bytes, 255), bytes / 25);
}
