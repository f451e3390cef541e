#include "window/jpeg_quality_window.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Int_Input.H>
#include <FL/Fl_Window.H>

#include "cli/integer_text.h"
#include "window/save_choice.h"

namespace {

void onOk(Fl_Widget*, void* dialog) { static_cast<Dialog2*>(dialog)->done = true; }

}  // namespace

std::optional<int> Dialog2::promptJpegQuality() {
    done = false;

    Fl_Window window(200, 100, "Enter JPEG quality setting");
    // The window owns and deletes its children.
    new Fl_Box(100, 20, 0, 0, "Enter JPEG quality setting");
    auto* input = new Fl_Int_Input(85, 30, 30, 20);
    input->value("95");
    auto* ok = new Fl_Button(75, 60, 50, 20, "Ok");
    ok->callback(onOk, this);
    window.end();
    // Modal, so that nothing else (a second save, Exit) runs while the dialog waits.
    window.set_modal();
    window.show();

    // Closing the window (or Escape) hides it through the window's default callback.
    while (!done && window.shown()) {
        Fl::wait();
    }
    if (!done) {
        return std::nullopt;
    }
    return readInteger(input->value());
}
