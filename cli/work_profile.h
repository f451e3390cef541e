#pragma once

#include <vector>

class RayTracer;
struct RenderJob;

// How the work of a render is spread over its rows. Rows differ a lot (open sky is cheap,
// glass over a mirror floor dear), so the share of rows handed out says little about the share
// of the work done, and a remaining time worked out from rows misleads.
class WorkProfile {
public:
    // The cost of each row in any one unit, bottom row first. Without costs (none given, or
    // nothing positive) every row counts the same.
    explicit WorkProfile(const std::vector<double>& rowCosts);

    // The share of the work in the first `rows` rows, in [0, 1].
    double fractionDone(int rows) const;

private:
    std::vector<double> cumulative;  // [r]: share of the work in rows 0 to r - 1
};

// A row's sampled cost: the row (counted from the bottom of what is rendered) and what its
// samples took.
struct RowSample {
    int row;
    double cost;
};

// Each sampled cost stands for the rows nearest its row, up to halfway to the next sample.
// The samples trace one ray per position, which misses work every pixel has besides
// (antialiasing corners, the buffer), so every row also gets an equal share (UniformShare of
// the whole, a figure fitted on the example scenes). Samples in increasing row order.
std::vector<double> rowCostsFromSamples(const std::vector<RowSample>& samples, int rows);
inline constexpr double UniformShare = 0.15;

// Samples the render of rows firstRow to firstRow + rows - 1 (bottom first) of a width x height
// image: traces a sparse grid of positions (at most 128 rows of 32, and one position per 64
// pixels; rows coarse to fine, and no new row after a tenth of a second), timing each sampled
// row by the calling thread's processor time, with the render's settings. It traces as the
// render's workers do, beside them: it reads the scene and writes nothing.
WorkProfile sampleWorkProfile(RayTracer& tracer, const RenderJob& job);
