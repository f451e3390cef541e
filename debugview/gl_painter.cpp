/*
 * Registers one static painter under both the scene and primitive interfaces.
 */
#include "debugview/gl_painter.h"

void installGLPainter() {
    static GLPainter painter;
    installScenePainter(&painter);
    installPrimitivePainter(&painter);
}
