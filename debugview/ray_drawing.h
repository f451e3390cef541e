#pragma once

struct DebugViewSettings;
class Scene;

// The rays of the scene's ray log as stippled segments from their origins to their hits (or
// NoHitDistance along them), yellow for camera, reflected and refracted rays and blue for
// shadow rays, each kind behind its switch; with showNormals, a solid light-green line along
// the record's normal at each segment's end. Lighting is off while they draw.
void drawRays(const DebugViewSettings& view, const Scene& scene);
