#include "debugview/debugging_window.h"

#include <FL/Fl_Window.H>

DebuggingWindow::DebuggingWindow()
    : mainWindow(std::make_unique<Fl_Window>(386, 395, "Debugging trace")) {
    mainWindow->end();
}

DebuggingWindow::~DebuggingWindow() = default;

void DebuggingWindow::show() {
    mainWindow->show();
}

void DebuggingWindow::hide() {
    mainWindow->hide();
}

void DebuggingWindow::redrawView() {
    mainWindow->redraw();
}
