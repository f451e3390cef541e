// Loading scenes into the tracer: a failed load, wherever it fails, leaves either the old scene
// (file not readable) or no scene at all, and the next good load renders exactly as before.
// The sanitizer stage runs this too, so anything a failed parse left dangling shows up there.
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/run_program.h"
#include "support/test_support.h"
#include "geometry/trimesh.h"
#include "tracer/ray_tracer.h"
#include "tracer/scene_from_text.h"
#include "scene/scene.h"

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

// The aspect ratio of the scene file's camera, read for the camera alone; nothing when the
// file cannot be read.
std::optional<double> aspectRatioOf(const std::string& path, Reporter& reporter) {
    const std::unique_ptr<Scene> scene = sceneFileCameraOnly(path, reporter);
    return scene ? std::optional<double>(scene->camera.aspectRatio) : std::nullopt;
}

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

// Reading a file for its camera alone says what a full load says about it, word for word, and
// gives the same aspect ratio; a texture file that opens is not decoded.
TEST(SceneLoading, ReadingForTheCameraReportsWhatAFullLoadReports) {
    const std::string head =
        "QOV-raytracer 1.1\ncamera { position = (0, 0, 5); viewdir = (0, 0, -1); "
        "updir = (0, 1, 0); aspectratio = 1.25; }\nsphere { material = shiny_bleu; }\n";
    const std::string mesh = "trimesh { points = ((0,0,0),(1,0,0),(0,1,0)); ";
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"good, with a texture and a mesh",
         head + mesh + "faces = ((0,1,2)); gennormals; }\n"
                "box { material = { diffuse = map(\"checker.ppm\"); } }\n"},
        {"syntax error", head + "sphere { radius = ; }"},
        {"end of file inside a mesh", head + mesh + "faces = ((0,"},
        {"bad face", head + mesh + "faces = ((0,1,7)); }"},
        {"negative face index", head + mesh + "faces = ((0,-1,2)); }"},
        {"normals of another count", head + mesh + "normals = ((0,0,1)); faces = ((0,1,2)); }"},
        {"missing texture", head + "box { material = { diffuse = map(\"missing.png\"); } }"},
        {"texture of no known kind", head + "box { material = { diffuse = map(\"a.gif\"); } }"},
        {"texture that is a folder",
         head + "box { material = { diffuse = map(\"folder.png\"); } }"},
        {"wrong version", "QOV-raytracer 9.0\n"},
        {"bad camera", "QOV-raytracer 1.1\ncamera { viewdir = (0, 0, 0); }\n"},
    };
    TempDir dir;
    dir.write("checker.ppm", checker);
    dir.write("a.gif", "GIF89a");
    std::filesystem::create_directory(dir.path() / "folder.png");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.write("scene.ray", c.text).string();
        TestReporter full, camera;
        RayTracer tracer;
        const bool loaded = tracer.loadScene(path, full);
        const std::optional<double> aspect = aspectRatioOf(path, camera);
        EXPECT_EQ(aspect.has_value(), loaded);
        if (loaded && aspect) {
            EXPECT_EQ(*aspect, tracer.aspectRatio());
        }
        EXPECT_EQ(camera.alerts, full.alerts);
        EXPECT_EQ(camera.warnings, full.warnings);
    }
    TestReporter reporter;
    const std::string absent = (dir.path() / "absent.ray").string();
    EXPECT_FALSE(aspectRatioOf(absent, reporter));
    EXPECT_EQ(reporter.alerts,
              std::vector<std::string>{"Error: couldn't read scene file " + absent});
}

// What the camera alone does not need is not made: no structure, no mesh faces, no decoded
// texture, though each file was checked and the mesh has its points.
TEST(SceneLoading, ReadingForTheCameraMakesNoStructureFacesOrPixels) {
    std::istringstream text(
        "QOV-raytracer 1.1\n"
        "trimesh { points = ((0,0,0),(1,0,0),(0,1,0),(1,1,0)); faces = ((0,1,2),(1,3,2)); }\n"
        "box { material = { diffuse = map(\"checker.ppm\"); } }\n");
    TempDir dir;
    dir.write("checker.ppm", "P6\n2 2\n255\n");  // a PPM by its header, cut short: not decoded
    const SceneReading reading = parseScene(text, dir.path().string(), ParseGoal::CameraOnly);
    ASSERT_TRUE(reading.scene) << reading.error;
    const Scene& scene = *reading.scene;
    for (const Accel accel : {Accel::Bsp, Accel::Embree, Accel::None}) {
        EXPECT_FALSE(scene.structure(accel));
    }
    ASSERT_EQ(scene.objects.size(), 2u);  // the mesh and the box
    const auto* trimesh = dynamic_cast<const Trimesh*>(scene.objects[0].get());
    ASSERT_TRUE(trimesh);
    EXPECT_EQ(trimesh->points.size(), 4u);
    EXPECT_EQ(trimesh->faces().size(), 0u);
    ASSERT_EQ(scene.textureCache.size(), 1u);
}
