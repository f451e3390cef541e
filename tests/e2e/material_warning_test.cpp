// A misspelt material name: the batch renderer warns on standard error and renders exactly what
// the default material gives; defining the name afterwards is still refused.
#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "image/image_io.h"
#include "support/run_program.h"

namespace {

// A lit white wall behind three spheres. The first two (lines 5 and 6) take `material`, the
// third a defined name. Without a material they get the default one, black on the wall.
std::string scene(const std::string& material) {
    return "QOV-raytracer 1.1\n"
           "camera { position = (0, 0, 4); look_at = (0, 0, 0); updir = (0, 1, 0); }\n"
           "point_light { position = (2, 2, 4); color = (1, 1, 1); }\n"
           "scale(10, square { material = { diffuse = (0.9, 0.9, 0.9); name white; } })\n"
           "translate(0, 0, 1, sphere { " +
           material +
           " })\n"
           "translate(1.2, 0, 1, sphere { " +
           material +
           " })\n"
           "translate(-1.2, 0, 1, scale(0.5, sphere { material = white; }))\n";
}

const std::string Warning =
    "Warning: line 5: material 'whte' is used before it is defined; the default material is "
    "used.\n";

struct Rendered {
    ProgramResult result;
    std::optional<Image> picture;
};

Rendered render(const TempDir& dir, const std::string& name, const std::string& text) {
    dir.write(name + ".ray", text);
    Rendered run;
    run.result = runProgram(RAY_BINARY, {"-w", "48", name + ".ray", name + ".png"}, dir.path());
    run.picture = readImage((dir.path() / (name + ".png")).string());
    return run;
}

TEST(MaterialWarning, OneLineOnStandardErrorAndTheSamePicture) {
    TempDir dir;
    const Rendered plain = render(dir, "plain", scene(""));
    const Rendered typo = render(dir, "typo", scene("material = whte;"));

    ASSERT_EQ(plain.result.exitCode, 0) << plain.result.err;
    EXPECT_EQ(plain.result.err, "");
    EXPECT_EQ(typo.result.exitCode, 0);
    EXPECT_EQ(typo.result.err, Warning);  // once, for the first of the two uses
    EXPECT_TRUE(typo.result.out.starts_with("total time = ")) << typo.result.out;

    ASSERT_TRUE(plain.picture && typo.picture);
    const std::size_t bytes =
        static_cast<std::size_t>(plain.picture->width) * plain.picture->height * 3;
    ASSERT_EQ(typo.picture->width, plain.picture->width);
    ASSERT_EQ(typo.picture->height, plain.picture->height);
    EXPECT_TRUE(std::equal(plain.picture->pixels.get(), plain.picture->pixels.get() + bytes,
                           typo.picture->pixels.get()));
    // Not a trivially black picture: the wall is lit.
    EXPECT_NE(std::count(plain.picture->pixels.get(), plain.picture->pixels.get() + bytes, 0),
              static_cast<long>(bytes));
}

TEST(MaterialWarning, DefiningTheNameAfterwardsStillFailsAfterTheWarning) {
    TempDir dir;
    const Rendered late =
        render(dir, "late", scene("material = whte;") + "material = { name whte; }\n");
    EXPECT_EQ(late.result.exitCode, 1);
    EXPECT_TRUE(late.result.err.starts_with(Warning)) << late.result.err;
    EXPECT_NE(late.result.err.find("Line 8: syntax error: Redefinition of material 'whte'."),
              std::string::npos)
        << late.result.err;
    EXPECT_FALSE(late.picture.has_value());
}

}  // namespace
