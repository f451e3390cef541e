/*
 * Maps every int, negative ones included, to a usable format through the default case.
 */
#include "ui/save_choice.h"

SaveChoice saveChoiceFor(int filterIndex) {
    switch (filterIndex) {
        case 0:
            return {".png", false};
        case 1:
            return {".jpg", true};
        default:
            return {".jpg", false};
    }
}
