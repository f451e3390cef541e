// The last camera block as the scene keeps it: changed and applied again, it must give the
// camera of the file whose last block says so, bit for bit.
#include "scene/camera_block.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "parse_helpers.h"

namespace {

// Equality is exact, without a tolerance: the block applied again must reach the same values as
// the parser, so even a last-bit difference fails.
void expectIdentical(const Camera& actual, const Camera& expected) {
    EXPECT_EQ(actual.orientation, expected.orientation);
    EXPECT_EQ(actual.normalizedHeight, expected.normalizedHeight);
    EXPECT_EQ(actual.aspectRatio, expected.aspectRatio);
    EXPECT_EQ(actual.eye, expected.eye);
    EXPECT_EQ(actual.look, expected.look);
    EXPECT_EQ(actual.u, expected.u);
    EXPECT_EQ(actual.v, expected.v);
}

std::unique_ptr<Scene> parseExample(const std::string& name) {
    // A file that cannot be opened gives empty text here, not an error.
    std::ifstream file(std::string(RAY_SCENES_DIR) + "/" + name);
    std::stringstream text;
    text << file.rdbuf();
    return parseText(text.str(), RAY_SCENES_DIR);
}

// The camera of `scene` with `keys` replacing attributes of its last block.
Camera changedCamera(const Scene& scene, const CameraBlock& keys) {
    // Work on copies, so that the scene stays as parsed. The start is the camera before the last
    // block, because scene.camera already has that block applied and would let replaced attributes
    // show through.
    CameraBlock block = scene.lastCameraBlock;
    block.replaceWith(keys);
    Camera camera = scene.cameraBeforeLastBlock;
    // applyTo changes the camera in place and returns an error text only on failure. EXPECT does
    // not stop the function, so the caller still gets a camera to compare.
    EXPECT_EQ(block.applyTo(camera), std::nullopt);
    return camera;
}

struct Change {
    const char* name;
    const char* file;    // its last camera block is changed
    // Fills an empty block with the attributes to replace; those it leaves unset keep the file's
    // values.
    std::function<void(CameraBlock&)> keys;
    const char* edited;  // the file with that block edited so
};

TEST(CameraBlock, AChangedLastBlockGivesTheCameraOfTheEditedFile) {
    // Comes before the text of each case, so position (0, 0, 10) and fov 30 must carry over where
    // the last block does not set them. With an empty `file` it is the last block itself: its
    // position becomes (1, 2, 3) and its fov stays 30, the same camera as adding a second block.
    const char* first = "camera { position = (0, 0, 10) fov = 30 }\n";
    // Moving the eye must aim it anew: towards (0, 1, 0) the direction from (1, 2, 5) is (-1, -1,
    // -5), but from (-4, 3, 2) it is (4, -2, -2).
    const Change changes[] = {
        {"no block: one is added", "", [](CameraBlock& k) { k.position = Vec3(1, 2, 3); },
         "camera { position = (1, 2, 3) }"},
        {"empty keys", "camera { position = (1, 2, 5); look_at = (0, 1, 0); fov = 40; }",
         [](CameraBlock&) {}, "camera { position = (1, 2, 5); look_at = (0, 1, 0); fov = 40; }"},
        {"a new position re-aims the look_at",
         "camera { position = (1, 2, 5); look_at = (0, 1, 0); }",
         [](CameraBlock& k) { k.position = Vec3(-4, 3, 2); },
         "camera { position = (-4, 3, 2); look_at = (0, 1, 0); }"},
        {"viewdir replaces look_at",
         "camera { position = (1, 2, 5); look_at = (0, 1, 0); updir = (0, 1, 0.1) }",
         [](CameraBlock& k) { k.addViewDir({0, 0, -1}); },
         "camera { position = (1, 2, 5); viewdir = (0, 0, -1); updir = (0, 1, 0.1) }"},
        {"look_at replaces viewdir and a quaternion stays overridden",
         "camera { viewdir = (1, 0, 0); updir = (0, 1, 0); quaternian = (0.3, 0.2, 0.1, 1) }",
         [](CameraBlock& k) { k.addLookAt({3, 1, -2}); },
         "camera { look_at = (3, 1, -2); updir = (0, 1, 0); quaternian = (0.3, 0.2, 0.1, 1) }"},
        {"fov, aspect and updir", "camera { viewdir = (0, -1, -1); updir = (0, 1, 0) }",
         [](CameraBlock& k) {
             // Plain members suffice here; viewdir and look_at go through addViewDir and
             // addLookAt, as one has to displace the other.
             k.fieldOfView = 75;
             k.aspectRatio = 0.5;
             k.up = Vec3(1, 1, 0);
         },
         "camera { viewdir = (0, -1, -1); updir = (1, 1, 0); fov = 75; aspectratio = 0.5 }"},
        {"look_at in the file after a viewdir (one shared vector)",
         "camera { look_at = (5, 0, 0); viewdir = (0, 0, -3); position = (0, 0, 1) }",
         [](CameraBlock& k) { k.fieldOfView = 20; },
         "camera { look_at = (5, 0, 0); viewdir = (0, 0, -3); position = (0, 0, 1); fov = 20 }"},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        const auto original = parseBody(std::string(first) + change.file);
        // The parser itself supplies the expected camera, from text with the change written in.
        const auto edited = parseBody(std::string(first) + change.edited);
        CameraBlock keys;
        change.keys(keys);
        expectIdentical(changedCamera(*original, keys), edited->camera);
    }
}

TEST(CameraBlock, ACameraTheBlockCannotMakeGivesTheParsersWords) {
    const struct {
        const char* file;
        std::function<void(CameraBlock&)> keys;
        const char* error;
    } cases[] = {
        {"camera { position = (1, 1, 1) }", [](CameraBlock& k) { k.addLookAt({1, 1, 1}); },
         "Expected: cannot look at position of the camera"},
        {"", [](CameraBlock& k) { k.addViewDir({0, 0, 1}); }, "Expected: 'updir'"},
        {"camera { fov = 20 }", [](CameraBlock& k) { k.up = Vec3(0, 1, 0); },
         "Expected: 'viewdir'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // No other camera block comes first here, so with empty text the keys are the whole block:
        // a viewdir without an updir is refused, as is an updir without a viewdir in the last
        // case. In the first case eye and target are both (1, 1, 1), which leaves no direction.
        const auto scene = parseBody(c.file);
        CameraBlock block = scene->lastCameraBlock;
        CameraBlock keys;
        c.keys(keys);
        block.replaceWith(keys);
        Camera camera = scene->cameraBeforeLastBlock;
        EXPECT_EQ(block.applyTo(camera), std::optional<std::string>(c.error));
    }
}

TEST(CameraBlock, EveryExampleSceneKeepsTheBlockThatMadeItsCamera) {
    // Applied again to the camera before it, the kept block gives the scene's camera.
    for (const char* name : {"camera_look_at.ray", "camera_look_at_updir.ray",
                             "camera_quaternion.ray", "camera_viewdir.ray", "showcase.ray"}) {
        SCOPED_TRACE(name);
        const auto scene = parseExample(name);
        // An empty CameraBlock replaces nothing, so the kept block is applied unchanged.
        expectIdentical(changedCamera(*scene, CameraBlock()), scene->camera);
    }
}

}  // namespace
