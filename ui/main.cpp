// Program entry: a bare start opens the desktop application, any argument selects the batch
// renderer. Nothing is torn down before the process ends.
#include <cstdio>

#include "tracer/ray_tracer.h"
#include "ui/command_line_ui.h"
#include "ui/trace_ui.h"

namespace {

TraceUI* createFrontEnd(int argc, char** argv) {
    if (argc == 1) {
        // The windowed front end is not part of this build yet.
        std::fprintf(stderr, "ray: the windowed front end is not available in this build.\n");
        return nullptr;
    }
    return new CommandLineUI(argc, argv);
}

}  // namespace

int main(int argc, char** argv) {
    traceUI = createFrontEnd(argc, argv);
    if (!traceUI) {
        return 1;
    }
    auto* tracer = new RayTracer();
    traceUI->setRayTracer(tracer);
    return traceUI->run();
}
