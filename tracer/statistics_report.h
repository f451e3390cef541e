#pragma once

#include <string>

#include "scene/accel_choice.h"
#include "scene/trace_counts.h"

// How long each stage of a batch run took, in seconds, and the process's peak memory.
struct StageTimes {
    double sceneReading = 0.0;    // reading and parsing the scene file, textures aside
    double textureLoading = 0.0;  // reading and decoding its texture files
    double treeBuild = 0.0;
    double render = 0.0;
    double imageWrite = 0.0;
    long loadPeakKilobytes = 0;  // once the scene was loaded
    long peakKilobytes = 0;      // at the end
};

// The statistics table printed after a render through `accel`, one quantity a line.
std::string statisticsTable(const TraceCounts& counts, const StageTimes& times, Accel accel);

// The counts of one probed pixel, on one line.
std::string probeCountsLine(const TraceCounts& counts);
