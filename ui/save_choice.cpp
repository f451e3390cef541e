#include "ui/save_choice.h"

#include <climits>
#include <cstdlib>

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

int parseQualityText(const char* text) {
    if (!text) {
        return 0;
    }
    const long value = std::strtol(text, nullptr, 10);
    if (value > INT_MAX) {
        return INT_MAX;
    }
    if (value < INT_MIN) {
        return INT_MIN;
    }
    return static_cast<int>(value);
}
