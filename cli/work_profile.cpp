#include "cli/work_profile.h"

#include <time.h>

#include <algorithm>

#include "tracer/ray_tracer.h"
#include "tracer/render.h"

WorkProfile::WorkProfile(const std::vector<double>& rowCosts) : cumulative(rowCosts.size() + 1) {
    double sum = 0.0;
    for (std::size_t r = 0; r < rowCosts.size(); ++r) {
        sum += std::max(rowCosts[r], 0.0);
        cumulative[r + 1] = sum;
    }
    for (std::size_t r = 0; r < cumulative.size(); ++r) {
        cumulative[r] = sum > 0.0 ? cumulative[r] / sum
                                  : static_cast<double>(r) / static_cast<double>(rowCosts.size());
    }
}

double WorkProfile::fractionDone(int rows) const {
    const int last = static_cast<int>(cumulative.size()) - 1;
    if (last <= 0) {
        return 1.0;
    }
    return cumulative[std::clamp(rows, 0, last)];
}

std::vector<double> rowCostsFromSamples(const std::vector<RowSample>& samples, int rows) {
    std::vector<double> costs(std::max(rows, 0), 0.0);
    if (samples.empty() || costs.empty()) {
        return costs;
    }
    double sum = 0.0;
    std::size_t k = 0;
    for (int r = 0; r < rows; ++r) {
        // The nearest sample: move on while the next one is at least as near.
        while (k + 1 < samples.size() && samples[k + 1].row - r <= r - samples[k].row) {
            ++k;
        }
        costs[r] = samples[k].cost;
        sum += costs[r];
    }
    // UniformShare of the total, spread evenly: (1 - UniformShare) stays with the samples.
    const double even = sum / rows * UniformShare / (1.0 - UniformShare);
    for (double& cost : costs) {
        cost += even;
    }
    return costs;
}

namespace {

constexpr int MaxSampledRows = 128;
constexpr int MaxSamplesPerRow = 32;
constexpr long long PixelsPerSample = 64;
// Processor time after which no further row is sampled, so that a dear scene does not hold up
// the progress line: the rows sampled by then stand for the others.
constexpr double MaxSamplingSeconds = 0.1;

// Processor time of the calling thread, in seconds: unlike the wall clock, it does not count
// the time the thread waits for a processor while the workers have them.
double threadSeconds() {
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// 0 to count - 1, coarse to fine (for 8: 0 4 2 6 1 3 5 7), so that every prefix of the order
// spreads over the whole range.
std::vector<int> coarseToFine(int count) {
    std::vector<int> order;
    std::vector<bool> taken(count, false);
    int step = 1;
    while (step * 2 < count) {
        step *= 2;
    }
    for (; step >= 1; step /= 2) {
        for (int k = 0; k < count; k += step) {
            if (!taken[k]) {
                taken[k] = true;
                order.push_back(k);
            }
        }
    }
    return order;
}

}  // namespace

WorkProfile sampleWorkProfile(RayTracer& tracer, const RenderJob& job) {
    const int width = job.width;
    const int height = job.height;
    const int firstRow = job.firstRow;
    const int rows = job.rows;
    const TraceContext context = TraceContext::forRender(job.settings);
    if (width <= 0 || height <= 0 || rows <= 0 || !tracer.hasScene()) {
        return WorkProfile({});
    }
    const long long budget = std::max(1LL, static_cast<long long>(width) * rows / PixelsPerSample);
    const int sampledRows = static_cast<int>(std::min<long long>({rows, MaxSampledRows, budget}));
    const int perRow = static_cast<int>(
        std::min<long long>({width, MaxSamplesPerRow, std::max(1LL, budget / sampledRows)}));

    // Positions at the centres of evenly spread cells.
    std::vector<RowSample> samples;
    const double begin = threadSeconds();
    for (const int k : coarseToFine(sampledRows)) {
        if (!samples.empty() && threadSeconds() - begin > MaxSamplingSeconds) {
            break;
        }
        const int row = static_cast<int>((k + 0.5) * rows / sampledRows);
        const double y = (firstRow + row + 0.5) / height;
        const double start = threadSeconds();
        for (int m = 0; m < perRow; ++m) {
            const int column = static_cast<int>((m + 0.5) * width / perRow);
            tracer.trace((column + 0.5) / width, y, context);
        }
        samples.push_back({row, threadSeconds() - start});
    }
    std::sort(samples.begin(), samples.end(),
              [](const RowSample& a, const RowSample& b) { return a.row < b.row; });
    return WorkProfile(rowCostsFromSamples(samples, rows));
}
