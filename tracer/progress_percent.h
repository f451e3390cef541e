#pragma once

// The share of rows handed out to workers, nextRow / renderHeight * 100 in floating point,
// truncated. 0 for an image without rows.
int renderProgressPercent(int nextRow, int renderHeight);
