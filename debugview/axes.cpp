/*
 * Draws coloured, unlit axis lines and then their bitmap letters, all under the modelview
 * transform current at the call.
 */
#include "debugview/axes.h"

#include <GL/gl.h>

#include "debugview/bitmap_font.h"

void drawAxes() {
    glShadeModel(GL_FLAT);
    // With lighting on, computed light would replace the glColor values.
    glDisable(GL_LIGHTING);

    glBegin(GL_LINES);
    glColor3f(1.0f, 0.0f, 0.0f);
    glVertex3f(0.0f, 0.0f, 0.0f);
    glVertex3f(1.0f, 0.0f, 0.0f);
    glColor3f(0.0f, 1.0f, 0.0f);
    glVertex3f(0.0f, 0.0f, 0.0f);
    glVertex3f(0.0f, 1.0f, 0.0f);
    glColor3f(0.0f, 0.0f, 1.0f);
    glVertex3f(0.0f, 0.0f, 0.0f);
    glVertex3f(0.0f, 0.0f, 1.0f);
    glEnd();

    // The raster position takes the colour current when it is set.
    glColor3f(1.0f, 0.0f, 0.0f);
    // If this point falls outside the view volume, the raster position is invalid and the letter
    // is not drawn.
    glRasterPos3f(1.2f, 0.0f, 0.0f);
    drawText("X");
    glColor3f(0.0f, 1.0f, 0.0f);
    glRasterPos3f(0.0f, 1.2f, 0.0f);
    drawText("Y");
    glColor3f(0.0f, 0.0f, 1.0f);
    glRasterPos3f(0.0f, 0.0f, 1.2f);
    drawText("Z");

    glEnable(GL_LIGHTING);
}
