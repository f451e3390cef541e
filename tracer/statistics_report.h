#pragma once

#include <string>

#include "scene/accel_choice.h"
#include "scene/trace_counts.h"

// How long each stage of a batch run took, in seconds, and the process's peak memory.
struct StageTimes {
    double sceneReading = 0.0;  // parsing, up to the tree build
    double treeBuild = 0.0;
    double render = 0.0;
    double imageWrite = 0.0;
    long peakKilobytes = 0;
};

// The statistics table printed after a render through `accel`, one quantity a line.
std::string statisticsTable(const TraceCounts& counts, const StageTimes& times, Accel accel);

// The counts of one probed pixel, on one line.
std::string probeCountsLine(const TraceCounts& counts);
