#pragma once

// Window systems refuse windows larger than this on a side (X11 allows at most 32767).
constexpr int MaxImageWindowSide = 16384;

// True when width x height can be shown in the image window: both sides between 1 and
// MaxImageWindowSide. A camera with an extreme aspect ratio can ask for more (or for no rows).
bool fitsImageWindow(int width, int height);
