#include "window/trace_gl_window.h"

#include <iostream>
#include <optional>

#include <FL/Fl.H>
#include <FL/gl.h>

#include "debugview/debugging_window.h"
#include "cli/trace_ui.h"
#include "image/image_io.h"
#include "scene/trace_counts.h"
#include "tracer/cost_map.h"
#include "tracer/pixel_probe.h"
#include "tracer/ray_tracer.h"
#include "tracer/render_statistics.h"
#include "tracer/statistics_report.h"
#include "window/image_notes.h"
#include "window/probe_position.h"
#include "window/window_titles.h"

TraceGLWindow::TraceGLWindow(int x, int y, int width, int height, const char* title)
    : Fl_Gl_Window(x, y, width, height, title), windowWidth(width), windowHeight(height) {
    size_range(width, height, width, height);
    end();
}

void TraceGLWindow::resizeWindow(int width, int height) {
    resize(x(), y(), width, height);
    size_range(width, height, width, height);
    windowWidth = w();
    windowHeight = h();
}

bool TraceGLWindow::saveImage(const std::string& path, const std::string& extension, int quality) {
    rayTracer->snapshotBuffer(drawnPixels, bufferWidth, bufferHeight);
    if (drawnPixels.empty()) {
        return true;  // nothing rendered yet: nothing to write
    }
    return writeImage(path, drawnPixels.data(), bufferWidth, bufferHeight, extension, quality);
}

void TraceGLWindow::showCostMap(bool shown) {
    costMapShown = shown;
    if (showsCostMap()) {
        const CostMap map = costMapOf(*statistics);
        describe(&map);
    } else {
        describe(nullptr);
    }
    redraw();
}

bool TraceGLWindow::showsCostMap() const {
    if (!costMapShown || !statistics || !rayTracer) {
        return false;
    }
    const unsigned char* pixels;
    int width, height;
    rayTracer->getBuffer(pixels, width, height);
    return pixels && statistics->width == width && statistics->rows == height;
}

void TraceGLWindow::setProgress(std::optional<int> percent) {
    progress = percent;
    const std::string base = imageWindowTitle(showsCostMap());
    const std::string title = progress ? progressTitle(*progress, base) : base;
    if (!label() || title != label()) {
        copy_label(title.c_str());
    }
}

void TraceGLWindow::describe(const CostMap* map) {
    setProgress(progress);
    if (notes) {
        notes->setScale(map ? costMapScale(*map) : "");
    }
}

void TraceGLWindow::addProbeLine(const char* line) {
    if (probing) {
        probeLines.emplace_back(line);
    }
}

void TraceGLWindow::draw() {
    if (!valid()) {
        // New or resized context: grey background, one unit per pixel, origin bottom-left.
        glClearColor(0.7f, 0.7f, 0.7f, 1.0f);
        glDisable(GL_DEPTH_TEST);
        ortho();
        windowWidth = w();
        windowHeight = h();
    }
    glClear(GL_COLOR_BUFFER_BIT);

    drawnPixels.clear();
    if (rayTracer) {
        rayTracer->snapshotBuffer(drawnPixels, bufferWidth, bufferHeight);
    }
    std::optional<CostMap> map;
    if (costMapShown && statistics && statistics->width == bufferWidth &&
        statistics->rows == bufferHeight && !drawnPixels.empty()) {
        map = costMapOf(*statistics);
        drawnPixels = map->pixels;
    }
    describe(map ? &*map : nullptr);
    if (!drawnPixels.empty()) {
        // Rows are stored bottom first, which is the order glDrawPixels fills upwards in.
        glRasterPos2i(0, 0);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, bufferWidth);
        glDrawBuffer(GL_BACK);
        glDrawPixels(bufferWidth, bufferHeight, GL_RGB, GL_UNSIGNED_BYTE, drawnPixels.data());
    }
    glFlush();
}

int TraceGLWindow::handle(int event) {
    if (event == FL_PUSH || event == FL_DRAG) {
        probe(Fl::event_x(), Fl::event_y());
        return 1;
    }
    // Everything else counts as handled; the base class still shows and hides the window.
    Fl_Gl_Window::handle(event);
    return 1;
}

void TraceGLWindow::probe(int x, int y) {
    const ProbePixel pixel = probePixelAt(x, y, windowWidth, windowHeight);
    if (!rayTracer) {
        return;
    }
    // During a render the workers own the buffer and the corner cache: a probe could trace
    // the very pixel a worker is tracing, so it is ignored until the render has finished.
    if (!frontEnd || frontEnd->rendering) {
        return;
    }
    probeLines = {probeHeading(pixel.column, pixel.row)};
    std::cout << probeLines.front() << std::endl;

    // The image size changed since the last render: start over with a black buffer of the
    // window's size.
    if (!rayTracer->bufferReady) {
        rayTracer->resizeBuffer(windowWidth, windowHeight);
    }
    // Never trace outside the buffer, whatever size the window ended up with.
    const unsigned char* pixels;
    rayTracer->getBuffer(pixels, bufferWidth, bufferHeight);
    if (pixels && pixel.column < bufferWidth && pixel.row < bufferHeight) {
        // The shading's lines and the counts reach standard output and probeLines through
        // the front end.
        probing = true;
        retracePixel(*rayTracer, pixel.column, pixel.row, frontEnd->traceSettings(), *frontEnd);
        probing = false;
        if (debugWindow) {
            debugWindow->redrawView();
        }
    }
    if (notes) {
        notes->setProbe(probeLines);
    }

    redraw();
    if (Fl::damage()) {
        Fl::flush();
    }
}
