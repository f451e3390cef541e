/*
 * Computes progress in double, so 50 of 200 rows gives 25, not 0.
 */
#include "tracer/progress_percent.h"

int renderProgressPercent(int nextRow, int renderHeight) {
    if (renderHeight <= 0) {
        return 0;
    }
    return static_cast<int>(static_cast<double>(nextRow) / renderHeight * 100);
}
