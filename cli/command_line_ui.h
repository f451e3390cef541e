#pragma once

#include <chrono>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_line.h"
#include "cli/trace_ui.h"
#include "tracer/render.h"
#include "tracer/render_request.h"
#include "tracer/render_statistics.h"
#include "tracer/statistics_report.h"

class Scene;

// The batch front end: options and two file names from the command line, one render on
// worker threads, a PNG file (or stream, for "-"), the render time on standard output (standard
// error when the picture went there), messages on standard error
// (and, when standard error is a terminal, a progress line while the render runs). Besides
// whole pictures it renders bands of rows (-y), stacks bands again (-m) and tells the picture's
// size (-i), so that one picture can be rendered as independent jobs.
class CommandLineUI : public TraceUI {
public:
    // An image goes to standard output ("-", or a name of it): the time goes to standard error.
    bool timeToStandardError = false;

    // The settings are the request's.
    explicit CommandLineUI(const CommandLine& line);

    int run() override;
    void alert(const std::string& message) override;

private:
    // Whether the render is counted: --stats or --cost-map.
    bool countsWanted() const { return asked.request.statistics || asked.costMapPath; }
    // After the picture: the cost map (--cost-map) and the statistics (--stats), with the scale.
    bool reportStatistics(const RenderStatistics& counted, StageTimes times);
    // Before loading: at least one thread, an output that is not the scene file and can be
    // written. Reports what is wrong.
    bool checkFileNames();
    // Reports why an image cannot be written to `path`, if it cannot.
    bool outputIsWritable(const char* path);
    // The -m run: stacks the band images into the -m output.
    int merge();
    // The -i run: prints the picture's width and height, reading the scene only for them.
    int printSize();
    // The request checked with `scene`'s camera (as --camera changes it); nothing when it is
    // refused, which is reported.
    std::optional<RenderPlan> planWith(const Scene& scene, const RenderRequest& request);
    // Reports that the scene could not be loaded (after the reason); the exit code.
    int unableToLoad() const;

    CommandLine asked;
};
