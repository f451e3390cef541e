// Loading scenes into the tracer: a failed load, wherever it fails, leaves either the old scene
// (file not readable) or no scene at all, and the next good load renders exactly as before.
// The sanitizer stage runs this too, so anything a failed parse left dangling shows up there.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/run_program.h"
#include "support/test_support.h"
#include "tracer/ray_tracer.h"

namespace {

// A lit, textured sphere in front of the default camera.
const std::string goodScene = R"(QOV-raytracer 1.1
point_light { position = (2, 2, 2); color = (1, 1, 1); }
translate(0, 0, -3, sphere { material = { diffuse = map("checker.ppm"); } })
translate(1, 1, -4, sphere { material = { emissive = (0.2, 0.4, 0.6); } })
)";

// A tiny 2 x 2 checker in plain PPM.
const std::string checker = "P3\n2 2\n255\n255 0 0  0 255 0\n0 0 255  255 255 255\n";

std::vector<unsigned char> render(RayTracer& tracer) {
    tracer.resizeBuffer(12, 12);
    for (int j = 0; j < 12; ++j) {
        for (int i = 0; i < 12; ++i) {
            tracer.tracePixel(i, j, TraceContext::forRender({}));
        }
    }
    const unsigned char* pixels;
    int w, h;
    tracer.getBuffer(pixels, w, h);
    return {pixels, pixels + w * h * 3};
}

struct FailedLoad {
    const char* what;
    std::string text;       // the scene file's content
    std::string alertPart;  // a part of the one alert
};

}  // namespace

TEST(SceneLoading, AFailedLoadLeavesNoSceneAndTheNextLoadRendersAsBefore) {
    // Each failure comes after objects, lights and a texture have already been built.
    const std::string built = goodScene.substr(0, goodScene.rfind("translate(1"));
    const std::vector<FailedLoad> failures = {
        {"syntax error", built + "sphere { radius = ; }", "syntax error: Expected"},
        {"end of file inside an object", built + "box { material = {", "syntax error: Expected"},
        {"bad face", built + "trimesh { points = ((0,0,0),(1,0,0),(0,1,0)); faces = ((0,1,7)); }",
         "Parser: fatal exception Bad face in trimesh: (0, 1, 7)"},
        {"missing texture", built + "box { material = { diffuse = map(\"missing.png\"); } }",
         "Texture mapping exception: Unable to load texture map '"},
        {"wrong version", "QOV-raytracer 9.0\n" + built.substr(built.find('\n') + 1),
         "Parser: fatal exception QOV-raytracer version number"},
    };

    TempDir dir;
    dir.write("checker.ppm", checker);
    const std::string good = dir.write("good.ray", goodScene).string();
    TestReporter reporter;
    RayTracer tracer;
    ASSERT_TRUE(tracer.loadScene(good, reporter));
    const std::vector<unsigned char> expected = render(tracer);
    ASSERT_NE(expected, std::vector<unsigned char>(expected.size(), 0));

    for (const FailedLoad& failure : failures) {
        SCOPED_TRACE(failure.what);
        reporter.alerts.clear();
        EXPECT_FALSE(tracer.loadScene(dir.write("bad.ray", failure.text).string(), reporter));
        ASSERT_EQ(reporter.alerts.size(), 1u);
        EXPECT_NE(reporter.alerts[0].find(failure.alertPart), std::string::npos)
            << reporter.alerts[0];
        EXPECT_FALSE(tracer.hasScene());

        ASSERT_TRUE(tracer.loadScene(good, reporter));
        EXPECT_EQ(render(tracer), expected);
    }
}

TEST(SceneLoading, AnUnreadableFileKeepsTheCurrentScene) {
    TempDir dir;
    dir.write("checker.ppm", checker);
    TestReporter reporter;
    RayTracer tracer;
    ASSERT_TRUE(tracer.loadScene(dir.write("good.ray", goodScene).string(), reporter));
    const std::vector<unsigned char> expected = render(tracer);

    for (const std::string& path : {(dir.path() / "absent.ray").string(), dir.path().string()}) {
        reporter.alerts.clear();
        EXPECT_FALSE(tracer.loadScene(path, reporter));
        EXPECT_EQ(reporter.alerts,
                  std::vector<std::string>{"Error: couldn't read scene file " + path});
        ASSERT_TRUE(tracer.hasScene());
        EXPECT_EQ(render(tracer), expected);
    }
}

// The parser's warnings reach the front end's warn at every load, also one that then fails,
// and never as alerts.
TEST(SceneLoading, WarningsReachTheFrontEndWhetherOrNotTheLoadSucceeds) {
    const std::string typo = "QOV-raytracer 1.1\nsphere { material = shiny_bleu; }\n";
    const std::string warning =
        "Warning: line 2: material 'shiny_bleu' is used before it is defined; the default "
        "material is used.";
    TempDir dir;
    TestReporter reporter;
    RayTracer tracer;
    EXPECT_TRUE(tracer.loadScene(dir.write("typo.ray", typo).string(), reporter));
    EXPECT_EQ(reporter.warnings, std::vector<std::string>{warning});
    EXPECT_TRUE(reporter.alerts.empty());

    reporter.warnings.clear();
    EXPECT_FALSE(tracer.loadScene(
        dir.write("late.ray", typo + "material = { name shiny_bleu; }\n").string(), reporter));
    EXPECT_EQ(reporter.warnings, std::vector<std::string>{warning});
    ASSERT_EQ(reporter.alerts.size(), 1u);
    EXPECT_NE(reporter.alerts[0].find("Redefinition of material 'shiny_bleu'."), std::string::npos);
}
