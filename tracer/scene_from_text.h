#pragma once

#include <fstream>
#include <istream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "parser/parse_goal.h"
#include "scene/accel_choice.h"
#include "scene/camera_block.h"

class EmbreeUnavailable;
class Reporter;
class Scene;

// A scene read from text, or why it could not be read: what every front end reports.
struct SceneReading {
    std::unique_ptr<Scene> scene;       // initialized; null when reading failed
    std::vector<std::string> warnings;  // the parser's, in the order they arose
    std::string error;                  // the message the user sees; empty on success
    // Where a syntax error, or a mesh error, lies: line and column from 1 (the column of the
    // token the caret points at); both 0 for other failures.
    int errorLine = 0;
    int errorColumn = 0;
};

// Parses a whole scene from `text` and prepares it for queries through `accel` (Scene::
// initialize). Texture file names resolve against `folder`. The scene is not yet attached to
// any front end's switches.
SceneReading readScene(std::istream& text, const std::string& folder, Accel accel = Accel::Bsp);

// Parses a whole scene from `text` as readScene does, with the same errors for the text, but
// prepares nothing for queries: no structure is built. With ParseGoal::CameraOnly the scene
// gives its camera (the picture's size) and is never queried or rendered.
SceneReading parseScene(std::istream& text, const std::string& folder, ParseGoal goal);

// Camera attributes given apart from a scene file (as "position = (1, 2, 5); fov = 30;"), or
// the parser's report of why they cannot be read, placed in `text`.
struct CameraTextReading {
    std::optional<CameraBlock> block;
    std::string error;  // the report the user sees; empty on success
};
CameraTextReading readCameraText(const std::string& text);

// What the user is told when Embree's structure cannot be built.
std::string embreeRefusal(const EmbreeUnavailable& refusal);

// The folder a scene file's texture names resolve against: the part of the path before its
// last '/' or '\', or "." when it has neither ("scenes/a.ray" -> "scenes", "a.ray" -> ".").
std::string sceneFolderOf(const std::string& path);

// Opens a scene file for reading; false when it cannot be (missing, unreadable, a folder).
bool openSceneFile(const std::string& path, std::ifstream& file);

// The message for a scene file that cannot be opened (missing, unreadable, a folder).
std::string unreadableSceneMessage(const std::string& path);

// The scene file at `path` read for its camera alone (its camera blocks too), which fixes the
// picture's height: parsed as RayTracer::loadScene parses it, with the same messages for the
// reporter, but with ParseGoal::CameraOnly (no structure, no decoded texture). Null when it
// cannot be read.
std::unique_ptr<Scene> sceneFileCameraOnly(const std::string& path, Reporter& reporter);
