// Program entry: a bare start opens the desktop application, any argument selects the batch
// renderer. Nothing is torn down before the process ends.
#include <cstdio>

#include "tracer/ray_tracer.h"
#include "ui/trace_ui.h"

namespace {

TraceUI* createFrontEnd(int argc, char** /*argv*/) {
    // The two concrete front ends are not part of this build yet.
    std::fprintf(stderr, "ray: the %s front end is not available in this build.\n",
                 argc == 1 ? "windowed" : "command-line");
    return nullptr;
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
