/*
 * Keeps the scale line and the probe lines apart and rebuilds the whole text from both when either
 * is set, so replacing one does not lose the other.
 */
#include "window/image_notes.h"

#include <cstdlib>

#include <FL/Fl_Text_Buffer.H>
#include <FL/Fl_Text_Display.H>

ImageNotes::ImageNotes(int x, int y, int width, int height)
    : buffer(std::make_unique<Fl_Text_Buffer>()),
      display(new Fl_Text_Display(x, y, width, height)) {
    display->buffer(buffer.get());
    display->textfont(FL_COURIER);
    display->textsize(11);
    display->wrap_mode(Fl_Text_Display::WRAP_AT_BOUNDS, 0);
}

ImageNotes::~ImageNotes() = default;

void ImageNotes::setScale(const std::string& line) {
    // The image window passes the scale at each draw, so an unchanged line leaves the text alone.
    if (line != scale) {
        scale = line;
        show();
    }
}

void ImageNotes::setProbe(const std::vector<std::string>& lines) {
    probe = lines;
    show();
}

std::string ImageNotes::text() const {
    char* all = buffer->text();
    std::string result = all;
    // Fl_Text_Buffer::text() returns a malloc'd copy that the caller must free.
    std::free(all);
    return result;
}

void ImageNotes::show() {
    std::string text = scale.empty() ? "" : scale + "\n";
    for (const std::string& line : probe) {
        text += line + "\n";
    }
    buffer->text(text.c_str());
}
