/*
 * Checks each side on its own: 16384 x 1 fits, 16385 x 1 does not.
 */
#include "window/image_window_size.h"

bool fitsImageWindow(int width, int height) {
    return width >= 1 && height >= 1 && width <= MaxImageWindowSide && height <= MaxImageWindowSide;
}
