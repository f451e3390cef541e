/*
 * Looks up how finely shapes are divided; an unknown quality counts as High.
 */
#include "debugview/view_settings.h"

int tessellationCount(int quality) {
    constexpr int Counts[4] = {32, 20, 12, 8};
    return quality >= 0 && quality < 4 ? Counts[quality] : Counts[0];
}
