/*
 * Registers an FLTK label type that draws its text plainly but reports a larger width for the
 * layout.
 */
#include "window/menu_label.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>

namespace {

constexpr Fl_Labeltype MenuLabelType = FL_FREE_LABELTYPE;

void drawLabel(const Fl_Label* label, int x, int y, int w, int h, Fl_Align align) {
    fl_font(label->font, label->size);
    fl_color(static_cast<Fl_Color>(label->color));
    fl_draw(label->value, x, y, w, h, align, label->image);
}

void measureLabel(const Fl_Label* label, int& w, int& h) {
    fl_font(label->font, label->size);
    fl_measure(label->value, w, h);
    // At font size 14, a label measured 100 wide is reported as 128.
    w += 2 * label->size;
}

}  // namespace

Fl_Labeltype menuLabelWithShortcut() {
    // The static's initializer runs once, at the first call, so the type is registered before a
    // caller gets its value.
    static const bool registered = [] {
        Fl::set_labeltype(MenuLabelType, drawLabel, measureLabel);
        return true;
    }();
    (void)registered;
    return MenuLabelType;
}
