#pragma once

#include <memory>
#include <string>
#include <vector>

class Fl_Text_Buffer;
class Fl_Text_Display;

// A small read-only text area in the control window that says in words what the image window
// shows: the cost map's scale while the map is shown (the line the command line prints), and
// the lines of the last probe (also printed to standard output, which a program started from
// the desktop has nowhere to show).
class ImageNotes {
public:
    // Made inside the window being built, which owns the display: that window must be
    // destroyed first, as the display still refers to this buffer until then.
    ImageNotes(int x, int y, int width, int height);
    ~ImageNotes();
    ImageNotes(const ImageNotes&) = delete;
    ImageNotes& operator=(const ImageNotes&) = delete;

    // The cost map's scale; empty when the map is not shown.
    void setScale(const std::string& line);
    // The last probe's lines, replacing the previous probe's.
    void setProbe(const std::vector<std::string>& lines);

    // Everything shown: the scale's line, then the probe's, each followed by a line end.
    std::string text() const;
    Fl_Text_Display* widget() { return display; }

private:
    void show();

    std::unique_ptr<Fl_Text_Buffer> buffer;  // outlives the display that shows it
    Fl_Text_Display* display;                // owned by the window
    std::string scale;
    std::vector<std::string> probe;
};
