// Loading a scene file into the tracer; every failure reaches the user through alert, every
// warning of the parser through warn.
#include <fstream>
#include <string>

#include "tracer/ray_tracer.h"
#include "tracer/reporter.h"
#include "tracer/scene_from_text.h"
#include "scene/scene.h"

namespace {

// Warnings come first, also before an error: a name misspelt early explains a redefinition
// later. Whether the reading gave a scene.
bool report(const SceneReading& reading, Reporter& reporter) {
    for (const std::string& warning : reading.warnings) {
        reporter.warn(warning);
    }
    if (!reading.scene) {
        reporter.alert(reading.error);
        return false;
    }
    return true;
}

}  // namespace

bool RayTracer::loadScene(const std::string& path, Reporter& reporter, Accel accel) {
    std::ifstream file;
    if (!openSceneFile(path, file)) {
        reporter.alert(unreadableSceneMessage(path));
        return false;  // the current scene stays
    }
    setScene(nullptr);  // before reading: the old scene's memory is not held through the new one's
    SceneReading reading = readScene(file, sceneFolderOf(path), accel);
    if (!report(reading, reporter)) {
        return false;
    }
    setScene(std::move(reading.scene));
    return true;
}

std::unique_ptr<Scene> sceneFileCameraOnly(const std::string& path, Reporter& reporter) {
    std::ifstream file;
    if (!openSceneFile(path, file)) {
        reporter.alert(unreadableSceneMessage(path));
        return nullptr;
    }
    SceneReading reading = parseScene(file, sceneFolderOf(path), ParseGoal::CameraOnly);
    if (!report(reading, reporter)) {
        return nullptr;
    }
    return std::move(reading.scene);
}
