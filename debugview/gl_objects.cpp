/*
 * Passes one release request, with the same delete choice, to the modules that keep display-list
 * ids and to the image texture.
 */
#include "debugview/gl_objects.h"

#include "debugview/bitmap_font.h"
#include "debugview/camera_picture.h"
#include "debugview/light_drawing.h"
#include "debugview/primitive_drawing.h"

void releaseGLObjects(DebugViewSettings& view, const Scene* scene, bool deleteObjects) {
    releasePrimitiveLists(scene, deleteObjects);
    releaseLightMarkerList(deleteObjects);
    releaseFontLists(deleteObjects);
    releaseImageTexture(view, deleteObjects);
}
