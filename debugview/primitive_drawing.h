#pragma once

class Scene;

// The unit square -0.5 <= x, y <= 0.5 at z = 0 as an n x n grid of quad strips facing +z;
// shared by squares and box faces.
void drawGrid(int n);

// Forgets the display lists of the fixed-shape primitives and of the scene's meshes (deleting
// them first when deleteLists is true, which needs their context to be current); they are
// compiled again on their next use.
void releasePrimitiveLists(const Scene* scene, bool deleteLists);
