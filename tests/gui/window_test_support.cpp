/*
 * Lets GUI tests drive real FLTK windows and compare them with what the X server reports. Waiting
 * and the ModalCloser timer both run inside FLTK's event loop, so modal windows get closed only
 * while something is handling events. Window attributes are read after an XSync, so that requests
 * already sent on that connection have taken effect. Captures over FLTK's connection and over
 * ServerView's own one share a single routine, which turns server pixels into the bottom-up RGB
 * Image.
 */
#include "tests/gui/window_test_support.h"

#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>

// The condition is tested before the clock, so it is tried at least once even when the limit is
// zero.
bool waitFor(const std::function<bool()>& condition, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        // Returns as soon as an event arrives. The 20 ms cap bounds how long a change that raises
        // no event goes unnoticed.
        Fl::wait(0.02);
    }
    return true;
}

std::string xWindowId(Fl_Window* window) { return std::to_string(fl_xid(window)); }

bool isViewable(Fl_Window* window) {
    // A window that is not shown has no X window to ask about, so this must come before fl_xid is
    // used.
    if (!window->shown()) {
        return false;
    }
    XWindowAttributes attributes;
    XSync(fl_display, False);
    return XGetWindowAttributes(fl_display, fl_xid(window), &attributes) &&
           attributes.map_state == IsViewable;
}

void serverSize(Fl_Window* window, int& width, int& height) {
    XWindowAttributes attributes;
    XSync(fl_display, False);
    XGetWindowAttributes(fl_display, fl_xid(window), &attributes);
    width = attributes.width;
    height = attributes.height;
}

namespace {

// Counts the zero bits below the mask's lowest set bit: 0xFF0000 gives 16. Testing the mask itself
// ends the loop for zero, which gives 0.
int shiftOf(unsigned long mask) {
    int shift = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

// The window's pixels as the server holds them now.
Image captureXWindow(Display* display, Window window) {
    XWindowAttributes attributes;
    XSync(display, False);
    if (!XGetWindowAttributes(display, window, &attributes)) {
        return {};
    }
    const int width = attributes.width;
    const int height = attributes.height;
    XImage* shot = XGetImage(display, window, 0, 0, width, height, AllPlanes, ZPixmap);
    Image image;
    if (!shot) {
        return image;
    }
    image.width = width;
    image.height = height;
    image.pixels = std::make_unique<unsigned char[]>(static_cast<size_t>(width) * height * 3);
    const unsigned long masks[3] = {shot->red_mask, shot->green_mask, shot->blue_mask};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const unsigned long value = XGetPixel(shot, x, y);
            // The server counts rows from the top and Image from the bottom: with height 2, server
            // row 0 lands in image row 1.
            unsigned char* out = &image.pixels[((height - 1 - y) * width + x) * 3];
            for (int c = 0; c < 3; ++c) {
                // Stretches a channel of any width to 0..255. With the 5-bit mask 0xF800 the
                // maximum is 31, so 31 becomes 255 and 16 becomes 16 * 255 / 31 = 131.
                const unsigned long channel = (value & masks[c]) >> shiftOf(masks[c]);
                const unsigned long maximum = masks[c] >> shiftOf(masks[c]);
                out[c] = static_cast<unsigned char>(channel * 255 / maximum);
            }
        }
    }
    XDestroyImage(shot);
    return image;
}

}  // namespace

Image captureWindow(Fl_Window* window) {
    // Draws what FLTK still has pending; the XSync in captureXWindow then makes the server finish
    // it before the pixels are read.
    Fl::flush();
    return captureXWindow(fl_display, fl_xid(window));
}

// The window id is taken once here, so later calls need neither the Fl_Window nor FLTK's
// connection. If the display cannot be opened, title() and capture() return empty results.
ServerView::ServerView(Fl_Window* shown) : display(XOpenDisplay(nullptr)), window(fl_xid(shown)) {}

ServerView::~ServerView() {
    if (display) {
        XCloseDisplay(display);
    }
}

std::string ServerView::title() {
    char* name = nullptr;
    if (!display || !XFetchName(display, window, &name) || !name) {
        return {};
    }
    std::string text = name;
    // Xlib allocated the name, so it is copied and then released with XFree.
    XFree(name);
    return text;
}

Image ServerView::capture() { return display ? captureXWindow(display, window) : Image{}; }

const unsigned char* pixelAt(const Image& image, int column, int row) {
    return &image.pixels[(static_cast<size_t>(row) * image.width + column) * 3];
}

int runCommand(const std::string& command) {
    const int status = std::system(command.c_str());
    // A shell ended by a signal has no exit status and gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string quoted(const std::string& text) {
    std::string result = "'";
    for (char c : text) {
        // Nothing can be escaped inside single quotes, so a quote closes the string, adds an
        // escaped quote and opens it again: it's becomes 'it'\''s'.
        result += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return result + "'";
}

ModalCloser::ModalCloser() { Fl::add_timeout(0.02, poll, this); }

// The pending timer holds a pointer to this object, so it must go before the object does.
ModalCloser::~ModalCloser() { Fl::remove_timeout(poll, this); }

void closeLikeAWindowManager(Fl_Window* window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = fl_xid(window);
    event.xclient.message_type = XInternAtom(fl_display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(fl_display, "WM_DELETE_WINDOW", False));
    // An empty event mask sends the event to the client that created the window. It is only queued
    // there: the window stays up until FLTK handles the message.
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(fl_display, fl_xid(window), False, NoEventMask, &event);
    XFlush(fl_display);
}

void ModalCloser::poll(void* data) {
    auto* self = static_cast<ModalCloser*>(data);
    // A window shown again (alert boxes reuse theirs) gets a new X window: compare ids.
    Fl_Window* modal = Fl::modal();
    // Handling the close request may take longer than one poll. Comparing with the last id keeps
    // the same showing from being recorded and closed twice.
    if (modal && isViewable(modal) && fl_xid(modal) != self->closing) {
        std::string labels;
        for (int i = 0; i < modal->children(); ++i) {
            const char* label = modal->child(i)->label();
            if (label && *label) {
                labels += labels.empty() ? label : std::string("|") + label;
            }
        }
        self->closed.push_back(labels);
        closeLikeAWindowManager(modal);
        self->closing = fl_xid(modal);
    }
    // FLTK timeouts fire once, so each poll has to arm the next.
    Fl::repeat_timeout(0.02, poll, data);
}
