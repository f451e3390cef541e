#pragma once

#include <memory>

#include <FL/Fl_Gl_Window.H>

#include "debugview/orbit_camera.h"
#include "debugview/view_settings.h"

class RayTracer;

// The OpenGL view of the debugging window: the loaded scene, its lights, the scene camera
// with the rendered image, the axes and the rays of the last probed pixel, seen through a
// mouse-driven orbit camera (left button rotates, middle pans, right dollies). The display
// options it inherits are set by the window's menu and show at the next redraw.
class DebuggingView : public Fl_Gl_Window, public DebugViewSettings {
public:
    DebuggingView(int x, int y, int w, int h, const char* label);
    ~DebuggingView() override;

    void setRayTracer(RayTracer* tracer) { rayTracer = tracer; }

    void draw() override;
    int handle(int event) override;
    // Deletes the view's display lists and texture while their context still exists; the
    // toolkit destroys the context when the view is hidden.
    void hide() override;

    // Mouse buttons 1-3 begin a rotate, pan or dolly drag; a drag moves the orbit camera; a
    // release ends the drag. True (and a redraw) for these three events.
    bool mouseEvent(int event, int button, int x, int y);

    std::unique_ptr<OrbitCamera> orbit;
    RayTracer* rayTracer = nullptr;  // not owned
};
