/*
 * Collects one load's messages in a text buffer and shows them in a window of its own. clear()
 * starts a load by emptying the buffer, restoring the title and hiding the window; add() and
 * addError() then append and show it. Closing only hides the window, so the text stays until the
 * next clear().
 */
#include "window/warning_window.h"

#include <cstdlib>

#include <FL/Fl_Button.H>
#include <FL/Fl_Text_Buffer.H>
#include <FL/Fl_Text_Display.H>
#include <FL/Fl_Window.H>

namespace {

constexpr const char* WarningsTitle = "Scene Warnings";
constexpr const char* ErrorTitle = "Scene Not Loaded";

void onClose(Fl_Widget*, void* note) { static_cast<Fl_Window*>(note)->hide(); }

}  // namespace

// Beside the control window, where it covers neither that nor the image window.
WarningWindow::WarningWindow()
    : buffer(std::make_unique<Fl_Text_Buffer>()),
      note(std::make_unique<Fl_Window>(460, 40, 480, 160, WarningsTitle)) {
    // The window's constructor made it the current group, so widgets created before end() become
    // its children, which it deletes.
    display = new Fl_Text_Display(10, 10, 460, 105);
    display->buffer(buffer.get());
    display->wrap_mode(Fl_Text_Display::WRAP_AT_BOUNDS, 0);
    auto* close = new Fl_Button(400, 125, 70, 25, "Close");
    close->callback(onClose, note.get());
    note->resizable(display);
    note->end();
}

WarningWindow::~WarningWindow() = default;

void WarningWindow::clear() {
    buffer->text("");
    note->label(WarningsTitle);
    note->hide();
}

void WarningWindow::add(const std::string& warning) {
    buffer->append((warning + "\n").c_str());
    note->show();
}

void WarningWindow::addError(const std::string& error) {
    // The title stays until clear(), so warnings added after the error appear under it too.
    note->label(ErrorTitle);
    add(error);
}

void WarningWindow::hide() { note->hide(); }

bool WarningWindow::shown() const { return note->shown(); }

std::string WarningWindow::text() const {
    char* all = buffer->text();
    std::string result = all;
    std::free(all);
    return result;
}
