// Program entry: a bare start opens the desktop application, any argument selects the batch
// renderer. Nothing is torn down before the process ends.
#include "cli/command_line_ui.h"
#include "cli/trace_ui.h"
#include "tracer/ray_tracer.h"
#include "window/fatal_error.h"
#include "window/graphical_ui.h"

int main(int argc, char** argv) {
    if (argc == 1) {
        explainFatalErrors();
        traceUI = new GraphicalUI();
    } else {
        traceUI = new CommandLineUI(argc, argv);
    }
    auto* tracer = new RayTracer();
    traceUI->setRayTracer(tracer);
    return traceUI->run();
}
