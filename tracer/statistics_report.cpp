/*
 * Formats trace counts and stage times as text, a table for a whole render and a single line for
 * one probed pixel. The table's rows below the acceleration line go through three helpers that
 * write to one shared stream in one layout: two spaces, a label 22 wide, a value 14 wide, then any
 * unit. Both public functions return the text and print nothing themselves.
 */
#include "tracer/statistics_report.h"

#include <cstdint>
#include <iomanip>
#include <sstream>

namespace {

// setw holds for the next item only, so label and value each set it; left and right stay in force
// until changed.
void countLine(std::ostringstream& out, const char* name, std::uint64_t value) {
    out << "  " << std::left << std::setw(22) << name << std::right << std::setw(14) << value
        << "\n";
}

// Three decimals: 1.23456 prints as 1.235 s. The fixed notation and precision stay set on the
// stream, but integer rows ignore them.
void secondsLine(std::ostringstream& out, const char* name, double seconds) {
    out << "  " << std::left << std::setw(22) << name << std::right << std::setw(14)
        << std::fixed << std::setprecision(3) << seconds << " s\n";
}

// Dividing by 1024.0 keeps the fraction: 1536 kilobytes print as 1.5 MiB.
void mebibytesLine(std::ostringstream& out, const char* name, long kilobytes) {
    out << "  " << std::left << std::setw(22) << name << std::right << std::setw(14)
        << std::fixed << std::setprecision(1) << kilobytes / 1024.0 << " MiB\n";
}

}  // namespace

std::string statisticsTable(const TraceCounts& counts, const StageTimes& times, Accel accel) {
    std::ostringstream out;
    out << "Render statistics\n";
    out << "  " << std::left << std::setw(22) << "acceleration" << std::right << std::setw(14)
        << accelName(accel) << "\n";
    countLine(out, "camera rays", counts.cameraRays);
    countLine(out, "reflected rays", counts.reflectedRays);
    countLine(out, "refracted rays", counts.refractedRays);
    countLine(out, "shadow rays", counts.shadowRays);
    countLine(out, "nearest-hit queries", counts.queries());
    countLine(out, "hits", counts.hits);
    countLine(out, "BSP node visits", counts.nodeVisits());
    countLine(out, "BSP leaves visited", counts.walk.leafVisits);
    countLine(out, "object tests", counts.walk.objectTests);
    countLine(out, "subdivisions", counts.subdivisions);
    secondsLine(out, "scene reading", times.sceneReading);
    secondsLine(out, "texture loading", times.textureLoading);
    secondsLine(out, "tree build", times.treeBuild);
    secondsLine(out, "render", times.render);
    secondsLine(out, "image write", times.imageWrite);
    // This label fills the 22 columns exactly; a longer one would push its value out of line.
    mebibytesLine(out, "peak memory after load", times.loadPeakKilobytes);
    mebibytesLine(out, "peak memory", times.peakKilobytes);
    return out.str();
}

std::string probeCountsLine(const TraceCounts& counts) {
    std::ostringstream out;
    out << "Pixel counts: " << counts.cameraRays << " camera, " << counts.reflectedRays
        << " reflected, " << counts.refractedRays << " refracted, " << counts.shadowRays
        << " shadow rays; " << counts.hits << " hits; " << counts.nodeVisits()
        << " node visits (" << counts.walk.leafVisits << " leaves); "
        << counts.walk.objectTests << " object tests; " << counts.subdivisions
        << " subdivisions; work " << counts.work() << ".";
    // Unlike the table, the line ends without a newline.
    return out.str();
}
