#pragma once

struct DebugViewSettings;
class Scene;

// Every display list and texture of the debugging view lives in the view's OpenGL context:
// the primitive and mesh lists, the point-light marker, the font and the image texture. When
// the toolkit replaces that context (hiding the window destroys it, showing it again makes a
// new one) their ids no longer name anything, so they are all forgotten here and built again
// on their next use; the image is marked stale so that its texture is loaded again.
//
// deleteObjects: delete them from the context first (it must be current); pass false when
// the context that held them is already gone.
void releaseGLObjects(DebugViewSettings& view, const Scene* scene, bool deleteObjects);
