#pragma once

#include <atomic>
#include <cstdint>

enum class ShadingMode : std::int32_t { Normal = 0, Wireframe = 1, FlatShading = 2 };

// What the debugging view shows and how; set by its menu, read by every drawing layer.
struct DebugViewSettings {
    ShadingMode shading = ShadingMode::Normal;
    // 0 High, 1 Medium, 2 Low, 3 Poor. Medium, the value the menu marks when it is built.
    std::int32_t quality = 1;
    // 1: the fixed two-light set-up; 0: the scene's own lights.
    std::int32_t defaultLighting = 1;
    bool useSceneMaterials = true;
    // The texture of the rendered image must be loaded again. Render workers set it from
    // their threads; the view clears it while drawing. Losing an update only delays a refresh.
    std::atomic<bool> imageStale{true};
    bool showGeometry = true;
    bool showLights = true;
    bool showCamera = true;
    bool showAxes = true;
    bool showNormals = true;
    bool showVisibility = true;
    bool showReflection = true;
    bool showRefraction = true;
    bool showShadow = true;
};

// Slices and stacks of spheres, cylinders and cones, grid divisions of squares and box faces:
// High 32, Medium 20, Low 12, Poor 8.
int tessellationCount(int quality);
