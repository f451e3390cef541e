/*
 * Ties the toolkit's window events to the drawing of the debugging view. Mouse events move the
 * orbit camera and request a redraw, and draw then renders the whole frame from the current
 * settings. OpenGL objects live only as long as their context, so they are released both before
 * the view is hidden and when draw finds a new context.
 */
#include "debugview/debugging_view.h"

#include <FL/Fl.H>

#include "debugview/debug_frame.h"
#include "debugview/gl_objects.h"
#include "debugview/gl_painter.h"
#include "tracer/ray_tracer.h"

DebuggingView::DebuggingView(int x, int y, int w, int h, const char* label)
    : Fl_Gl_Window(x, y, w, h, label), orbit(std::make_unique<OrbitCamera>()) {
    mode(FL_RGB | FL_DOUBLE | FL_DEPTH);
    // A window is also a group; without this, widgets created later would become its children.
    end();
    installGLPainter();  // the scene's draw calls reach OpenGL through it
}

DebuggingView::~DebuggingView() = default;

void DebuggingView::draw() {
    // A new context holds none of the lists and textures made in the previous one.
    if (!context_valid()) {
        // Passes false because the old names mean nothing in the new context, where deleting them
        // could hit other objects.
        releaseGLObjects(*this, rayTracer ? rayTracer->getScene() : nullptr, false);
    }
    // valid() is also false after a resize, so the first-draw state is then set again.
    drawDebugFrame(*this, *orbit, rayTracer, pixel_w(), pixel_h(), !valid());
}

int DebuggingView::handle(int event) {
    if (mouseEvent(event, Fl::event_button(), Fl::event_x(), Fl::event_y())) {
        return 1;
    }
    // Showing and hiding still need the base class; the event counts as not handled.
    Fl_Gl_Window::handle(event);
    return 0;
}

bool DebuggingView::mouseEvent(int event, int button, int x, int y) {
    switch (event) {
        case FL_PUSH:
            if (button == FL_LEFT_MOUSE) {
                orbit->beginDrag(DragMode::Rotate, x, y);
            } else if (button == FL_MIDDLE_MOUSE) {
                orbit->beginDrag(DragMode::Pan, x, y);
            } else if (button == FL_RIGHT_MOUSE) {
                orbit->beginDrag(DragMode::Dolly, x, y);
            }
            break;
        case FL_DRAG:
            orbit->dragTo(x, y);
            break;
        case FL_RELEASE:
            // Releasing any other button leaves a running drag alone.
            if (button == FL_LEFT_MOUSE || button == FL_MIDDLE_MOUSE || button == FL_RIGHT_MOUSE) {
                orbit->endDrag();
            }
            break;
        default:
            return false;
    }
    redraw();
    return true;
}

void DebuggingView::hide() {
    if (shown() && context()) {
        // Deletion acts on the current context, so this has to come before the release, and both
        // before the base class hides the window.
        make_current();
        releaseGLObjects(*this, rayTracer ? rayTracer->getScene() : nullptr, true);
    }
    Fl_Gl_Window::hide();
}
