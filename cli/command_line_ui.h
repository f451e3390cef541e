#pragma once

#include <chrono>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/option_scanner.h"
#include "farm/row_band.h"
#include "cli/trace_ui.h"
#include "tracer/render.h"
#include "tracer/render_statistics.h"
#include "tracer/statistics_report.h"

// The batch front end: options and two file names from the command line, one render on
// worker threads, a PNG file (or stream, for "-"), the render time on standard output (standard
// error when the picture went there), messages on standard error
// (and, when standard error is a terminal, a progress line while the render runs). Besides
// whole pictures it renders bands of rows (-y), stacks bands again (-m) and tells the picture's
// size (-i), so that one picture can be rendered as independent jobs.
class CommandLineUI : public TraceUI {
public:
    const char* inputPath = nullptr;
    const char* outputPath = nullptr;
    const char* programName;
    std::optional<RowBand> band;          // -y: only these rows
    bool sizeOnly = false;                // -i: print the picture's size instead of rendering
    const char* mergeOutput = nullptr;    // -m: stack the band images into this file
    std::vector<std::string> bandImages;  // with -m
    bool statsWanted = false;             // --stats: print the render's statistics
    const char* costMapPath = nullptr;    // --cost-map: write each pixel's work as a picture
    // An image goes to standard output ("-", or a name of it): the time goes to standard error.
    bool timeToStandardError = false;

    // Scans the options; ends the process with exit code 1 on -h, an invalid option, an option
    // without its value, a value of -r, -w or -t that is not a whole decimal number, a
    // malformed or empty band, missing file names, or anything after the names (options come
    // before them).
    CommandLineUI(int argc, char** argv);

    int run() override;
    void alert(const std::string& message) override;

private:
    // Whether the render is counted: --stats or --cost-map.
    bool countsWanted() const { return statsWanted || costMapPath; }
    void printUsage(std::ostream& out) const;
    // Ends the process for the option `letter`, which takes a value but was given none;
    // `next` is the argument after it, which was not taken (or null).
    [[noreturn]] void refuseMissingValue(char letter, const char* next) const;
    // --stats and --cost-map set their fields; --help and --version end the process with exit
    // code 0, any other long option, one without its value or with a value it does not take,
    // with 1.
    void applyLongOption(const ScannedOption& option, OptionScanner& scanner);
    // After the picture: the cost map (--cost-map) and the statistics (--stats), with the scale.
    bool reportStatistics(const RenderStatistics& counted, StageTimes times);
    // Before loading: at least one thread, an output that is not the scene file and can be
    // written. Reports what is wrong.
    bool checkFileNames();
    // Reports why an image cannot be written to `path`, if it cannot.
    bool outputIsWritable(const char* path);
    // The -m run: stacks bandImages into mergeOutput.
    int merge();
    // The -i run: prints the picture's width and height, reading the scene only for them.
    int printSize();
    // Why no picture `size` wide can be rendered with the camera's aspect ratio, if none can.
    std::optional<std::string> sizeProblem(double aspect) const;
    // The render of the picture (or of the band), once its height is known; nothing when the
    // band lies outside the picture, which is reported.
    std::optional<RenderJob> describeRender(int width, int height, RenderStatistics* counted);
};
