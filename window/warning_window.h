#pragma once

#include <memory>
#include <string>

class Fl_Text_Buffer;
class Fl_Text_Display;
class Fl_Window;

// The windowed front end's note for the warnings of one scene load: a small window, not
// modal, listing them one a line, so that nothing waits for it (a render started meanwhile
// runs on). It lists only the last load's warnings and stays until closed or the next load.
// A load started by watching the file reports its failure here too, so that the user's next
// save is still seen (a modal alert would hold the watch until closed).
class WarningWindow {
public:
    WarningWindow();
    ~WarningWindow();
    WarningWindow(const WarningWindow&) = delete;
    WarningWindow& operator=(const WarningWindow&) = delete;

    // A new load begins: the note of the previous one goes.
    void clear();
    // Adds a warning of the current load to the note and shows it.
    void add(const std::string& warning);
    // Adds the reason the current load failed, after its warnings; the title says so.
    void addError(const std::string& error);
    void hide();

    bool shown() const;
    // The warnings listed, each followed by a line end.
    std::string text() const;
    Fl_Window* window() { return note.get(); }

private:
    std::unique_ptr<Fl_Text_Buffer> buffer;  // outlives the display that shows it
    std::unique_ptr<Fl_Window> note;
    Fl_Text_Display* display;  // owned by the window
};
