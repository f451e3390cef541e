// Program entry: a bare start opens the desktop application, any argument selects the batch
// renderer. Nothing is torn down before the process ends.
#include <iostream>

#include "cli/command_line.h"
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
        const ParsedCommandLine parsed = parseCommandLine(argc, argv);
        if (parsed.exit) {
            // Help, the version and the render options on standard output; refusals on
            // standard error. Nothing was read yet.
            std::ostream& out = parsed.exit->code == 0 ? std::cout : std::cerr;
            out << parsed.exit->message << parsed.exit->usage << std::flush;
            return parsed.exit->code;
        }
        traceUI = new CommandLineUI(parsed.line);
    }
    auto* tracer = new RayTracer();
    traceUI->setRayTracer(tracer);
    return traceUI->run();
}
