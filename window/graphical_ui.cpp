#include "window/graphical_ui.h"

#include <utility>

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Menu_Bar.H>
#include <FL/Fl_Native_File_Chooser.H>
#include <FL/Fl_Value_Slider.H>
#include <FL/Fl_Window.H>
#include <FL/fl_ask.H>

#include "debugview/debugging_window.h"
#include "tracer/progress_percent.h"
#include "image/same_file.h"
#include "image/output_check.h"
#include "tracer/ray_tracer.h"
#include "tracer/render.h"
#include "tracer/render_limits.h"
#include "window/alert_text.h"
#include "window/chooser_start.h"
#include "window/image_notes.h"
#include "window/image_window_size.h"
#include "window/jpeg_quality_window.h"
#include "window/menu_label.h"
#include "window/save_choice.h"
#include "window/trace_gl_window.h"
#include "window/warning_window.h"
#include "window/window_titles.h"

namespace {

constexpr int DefaultThreadCount = 4;
// Length of one waiting tick of the render loop: progress title and event handling.
constexpr int RenderTickMilliseconds = 500;
// How long stopAndWait waits for the stopping workers between two looks at the events.
constexpr int StopWaitSliceMilliseconds = 10;
// How often a watched scene file is looked at.
constexpr double WatchSeconds = 0.5;

GraphicalUI* self(void* ui) { return static_cast<GraphicalUI*>(ui); }

Fl_Menu_Item menuItem(const char* text, int shortcut, Fl_Callback* callback, void* data,
                      int flags) {
    Fl_Menu_Item item{};
    item.text = text;
    item.shortcut_ = shortcut;
    item.callback_ = callback;
    item.user_data_ = data;
    item.flags = flags;
    if (shortcut != 0) {
        item.labeltype_ = menuLabelWithShortcut();
    }
    return item;
}

Fl_Value_Slider* makeSlider(int y, const char* label, double minimum, double maximum, double value,
                            Fl_Callback* callback, void* ui) {
    auto* slider = new Fl_Value_Slider(10, y, 180, 20, label);
    slider->user_data(ui);
    slider->type(FL_HOR_NICE_SLIDER);
    slider->labelfont(FL_COURIER);
    slider->labelsize(12);
    slider->align(FL_ALIGN_RIGHT);
    slider->minimum(minimum);
    slider->maximum(maximum);
    slider->step(1);
    slider->value(value);
    slider->callback(callback);
    return slider;
}

Fl_Check_Button* makeCheckButton(int y, const char* label, bool value, Fl_Callback* callback,
                                 void* ui) {
    auto* button = new Fl_Check_Button(0, y, 180, 20, label);
    button->user_data(ui);
    button->value(value);
    button->callback(callback);
    return button;
}

Fl_Button* makeButton(int y, const char* label, Fl_Callback* callback, void* ui) {
    auto* button = new Fl_Button(240, y, 70, 25, label);
    button->user_data(ui);
    button->callback(callback);
    return button;
}

}  // namespace

GraphicalUI::GraphicalUI() : TraceUI(DefaultThreadCount) {
    // Alerts quote a scene line with a caret under the offending column: only a fixed-width
    // font keeps the caret under the right character.
    fl_message_font(FL_COURIER, FL_NORMAL_SIZE);

    // Control window and its widgets, in this order.
    mainWindow = std::make_unique<Fl_Window>(100, 40, 350, 310, "Ray <Not Loaded>");
    mainWindow->user_data(this);
    mainWindow->callback(onExit);

    menuItems[0] = menuItem("&File", 0, nullptr, nullptr, FL_SUBMENU);
    menuItems[1] = menuItem("&Load Scene...", FL_ALT + 'l', onLoadScene, this, 0);
    menuItems[2] = menuItem("&Reload Scene", FL_ALT + 'r', onReloadScene, this, 0);
    menuItems[3] = menuItem("&Save Image...", FL_ALT + 's', onSaveImage, this, 0);
    menuItems[WatchMenuItem] =
        menuItem("&Watch Scene File", FL_ALT + 'w', onWatchScene, this, FL_MENU_TOGGLE);
    menuItems[5] = menuItem("&Exit", FL_ALT + 'e', onExit, this, 0);
    menuItems[6] = Fl_Menu_Item{};
    menuItems[7] = menuItem("&Help", 0, nullptr, nullptr, FL_SUBMENU);
    menuItems[8] = menuItem("&About", FL_ALT + 'a', onAbout, this, 0);
    menuItems[9] = Fl_Menu_Item{};
    menuItems[10] = menuItem("&View", 0, nullptr, nullptr, FL_SUBMENU);
    menuItems[CostMapMenuItem] =
        menuItem("Show &Cost Map", FL_ALT + 'c', onShowCostMap, this, FL_MENU_TOGGLE);
    menuItems[12] = Fl_Menu_Item{};
    menuItems[13] = Fl_Menu_Item{};
    menuBar = new Fl_Menu_Bar(0, 0, 320, 25);
    menuBar->user_data(this);
    menuBar->menu(menuItems);

    depthSlider = makeSlider(30, "Depth", 0, 10, depth, onDepth, this);
    sizeSlider = makeSlider(55, "Size", 64, 512, size, onSize, this);
    threadsSlider = makeSlider(80, "Number of threads", 1, 40, threadCount, onThreads, this);
    antialiasButton = makeCheckButton(230, "Antialias Enabled", false, onAntialias, this);
    debugButton = makeCheckButton(280, "Debugging display", debugDisplay, onDebugDisplay, this);
    bspButton = makeCheckButton(255, "BSP Acceleration Enabled", useBsp, onBsp, this);
    renderButton = makeButton(27, "&Render", onRender, this);
    stopButton = makeButton(55, "&Stop", onStop, this);
    // The buttons answer their letter alone. Left to their labels they would also take Alt
    // with it, and as they come after the menu bar they are asked first: Alt+R and Alt+S
    // would never reach Reload Scene and Save Image.
    renderButton->shortcut('r');
    stopButton->shortcut('s');
    // The cost map's scale and the last probe's lines, between the sliders and the buttons.
    imageNotes = std::make_unique<ImageNotes>(10, 106, 330, 118);
    mainWindow->end();

    // The image window, shown by the first render, and the hidden debugging window.
    imageWindow = std::make_unique<TraceGLWindow>(100, 150, size, size, "Rendered Image");
    imageWindow->user_data(this);
    debugWindow = std::make_unique<DebuggingWindow>();
    debugWindow->window()->user_data(this);
    imageWindow->setDebuggingWindow(debugWindow.get());
    imageWindow->setStatistics(&renderStatistics);
    imageWindow->setNotes(imageNotes.get());
    imageWindow->setFrontEnd(this);
    warningWindow = std::make_unique<WarningWindow>();
}

GraphicalUI::~GraphicalUI() = default;

int GraphicalUI::run() {
    Fl::visual(FL_DOUBLE | FL_INDEX);
    mainWindow->show();
    return Fl::run();
}

// An alert during a load is about that load's file: it names the file. A load the watch
// started shows its failure in the note, not modal, so the watch sees the fix at once.
void GraphicalUI::alert(const std::string& message) {
    if (loadingPath.empty()) {
        fl_alert("%s", literalLabel(message).c_str());
        return;
    }
    const std::string text = sceneLoadAlert(loadingPath, message);
    if (watchBusy) {
        warningWindow->addError(text);
        return;
    }
    fl_alert("%s", literalLabel(text).c_str());
}

void GraphicalUI::warn(const std::string& message) { warningWindow->add(message); }

void GraphicalUI::probeLine(const char* text) {
    TraceUI::probeLine(text);
    imageWindow->addProbeLine(text);
}

void GraphicalUI::setRayTracer(RayTracer* tracer) {
    TraceUI::setRayTracer(tracer);
    imageWindow->setRayTracer(tracer);
    debugWindow->setRayTracer(tracer);
}

std::string GraphicalUI::choosePath(int type, const char* filter, const char* title,
                                    const std::string& folder, const std::string& name) {
    if (!fileChooser) {
        fileChooser = std::make_unique<Fl_Native_File_Chooser>();
    }
    fileChooser->type(type);
    fileChooser->filter(filter);
    fileChooser->title(title);
    // Without a folder the GTK dialog opens on its "Recently Used" list.
    fileChooser->directory(folder.empty() ? nullptr : folder.c_str());
    fileChooser->preset_file(name.empty() ? nullptr : name.c_str());
    // 0: a file was chosen; 1: cancelled; -1: the dialog failed.
    if (fileChooser->show() != 0) {
        return {};
    }
    const char* path = fileChooser->filename();
    return path ? path : "";
}

// ---- File menu ----

// Starts in the current scene file's folder (the working folder before any load).
void GraphicalUI::onLoadScene(Fl_Widget*, void* ui) {
    GraphicalUI* gui = self(ui);
    // The chooser shows each filter as its name followed by "(pattern)": the name ends in the
    // space between them.
    const std::string path = gui->choosePath(Fl_Native_File_Chooser::BROWSE_FILE,
                                             "Scene Description File \t*.ray", "Open Scene",
                                             folderOf(gui->sceneFile.path()), "");
    if (!path.empty()) {
        gui->loadSceneFile(path);
    }
}

bool GraphicalUI::loadSceneFile(const std::string& path) {
    stopAndWait();          // no worker may use the scene about to be replaced
    sceneFile.watch(path);  // the current scene file; changes count from the state read now
    warningWindow->clear();
    const std::string outerLoad = std::exchange(loadingPath, path);  // loads may nest in alerts
    const bool loaded = rayTracer->loadScene(path, *this);
    loadingPath = outerLoad;
    if (loaded || !rayTracer->hasScene()) {
        loadedScene = loaded ? path : "";  // a file that cannot be opened keeps the old scene
    }
    mainWindow->copy_label(controlWindowTitle(path, loaded).c_str());
    debugWindow->imageStale = true;
    debugWindow->redrawView();
    return loaded;
}

void GraphicalUI::onReloadScene(Fl_Widget*, void* ui) {
    GraphicalUI* gui = self(ui);
    const std::string path = gui->sceneFile.path();  // a copy: loading watches it anew
    if (!path.empty()) {
        gui->loadSceneFile(path);
    }
}

// The menu has already toggled the item's mark.
void GraphicalUI::onShowCostMap(Fl_Widget*, void* ui) {
    GraphicalUI* gui = self(ui);
    gui->imageWindow->showCostMap(gui->menuItems[CostMapMenuItem].value() != 0);
}

// The menu has already toggled the item's mark.
void GraphicalUI::onWatchScene(Fl_Widget*, void* ui) {
    GraphicalUI* gui = self(ui);
    gui->setWatching(gui->menuItems[WatchMenuItem].value() != 0);
}

void GraphicalUI::setWatching(bool on) {
    Fl::remove_timeout(onWatchTick, this);
    if (on) {
        const std::string path = sceneFile.path();
        sceneFile.watch(path);  // only changes from now on count
        Fl::add_timeout(WatchSeconds, onWatchTick, this);
    }
}

void GraphicalUI::onWatchTick(void* ui) {
    Fl::repeat_timeout(WatchSeconds, onWatchTick, ui);
    self(ui)->watchTick();
}

// Runs from the event loop, possibly nested inside a render's loop or an alert's.
void GraphicalUI::watchTick() {
    const std::string path = sceneFile.path();
    if (path.empty()) {
        return;
    }
    if (renderBusy) {
        // A render is running (this tick is nested inside it): stop it; the change is taken
        // at a later tick, once the render's loop has returned.
        if (sceneFile.differs()) {
            stopAndWait();
        }
        return;
    }
    if (watchBusy || sceneFile.check() != FileWatch::Change::Settled) {
        return;
    }
    // A failed load shows in the note (see alert); only the next change is tried again.
    watchBusy = true;
    if (loadSceneFile(path)) {
        render();
    }
    watchBusy = false;
}

// Starts where the last image went (else in the scene file's folder), proposing the scene
// file's name as a PNG file.
void GraphicalUI::onSaveImage(Fl_Widget*, void* ui) {
    GraphicalUI* gui = self(ui);
    const std::string& scene = gui->sceneFile.path();
    const std::string path = gui->choosePath(
        Fl_Native_File_Chooser::BROWSE_SAVE_FILE,
        "PNG Image File \t*.png\nJPEG Image File \t*.jpg", "Save Image",
        gui->lastImageFolder.empty() ? folderOf(scene) : gui->lastImageFolder, imageNameFor(scene));
    if (!path.empty()) {
        gui->saveImageFile(path, gui->fileChooser->filter_value());
    }
}

// Not stopped for saving: a save during a render writes the pixels finished so far.
void GraphicalUI::saveImageFile(const std::string& path, int filterIndex) {
    // A picture written over the scene file would lose the scene: compared as files, so that
    // another spelling or a link to it is refused too.
    for (const std::string& scene : {sceneFile.path(), loadedScene}) {
        if (!scene.empty() && namesSameFile(path, scene)) {
            alert("The image '" + path + "' would overwrite the scene file '" + scene +
                  "': choose another name.");
            return;
        }
    }
    const SaveChoice choice = saveChoiceFor(filterIndex, path);
    int quality = DefaultJpegQuality;
    if (choice.askQuality) {
        Dialog2 dialog;
        const std::optional<int> chosen = dialog.promptJpegQuality();
        if (!chosen) {
            return;  // the quality window was closed: no save
        }
        quality = *chosen;
    }
    if (!imageWindow->saveImage(path, choice.extension, quality)) {
        alert(unableToWriteImage(path));
        return;
    }
    lastImageFolder = folderOf(path);
}

void GraphicalUI::onExit(Fl_Widget*, void* ui) {
    GraphicalUI* gui = self(ui);
    gui->stopAndWait();
    gui->imageWindow->hide();
    gui->mainWindow->hide();
    gui->debugWindow->hide();
    gui->warningWindow->hide();
}

void GraphicalUI::onAbout(Fl_Widget*, void*) {
    fl_message("%s",
               "Ray: a recursive ray tracer.\nLoad a scene, render it, click a pixel to "
               "retrace it.");
}

// ---- Settings: taken by the next render (or probe); a running render keeps its own ----

void GraphicalUI::onDepth(Fl_Widget* slider, void* ui) {
    self(ui)->depth = static_cast<int>(static_cast<Fl_Value_Slider*>(slider)->value());
}

void GraphicalUI::onThreads(Fl_Widget* slider, void* ui) {
    self(ui)->threadCount = static_cast<int>(static_cast<Fl_Value_Slider*>(slider)->value());
}

void GraphicalUI::onAntialias(Fl_Widget* button, void* ui) {
    self(ui)->antialias = static_cast<Fl_Check_Button*>(button)->value() != 0;
}

void GraphicalUI::onBsp(Fl_Widget* button, void* ui) {
    self(ui)->useBsp = static_cast<Fl_Check_Button*>(button)->value() != 0;
}

void GraphicalUI::onDebugDisplay(Fl_Widget* button, void* ui) {
    GraphicalUI* gui = self(ui);
    gui->debugDisplay = static_cast<Fl_Check_Button*>(button)->value() != 0;
    if (gui->debugDisplay) {
        gui->debugWindow->show();
    } else {
        gui->debugWindow->hide();
    }
}

// The buffer keeps its old size (and stays on screen) until the next render or probe.
void GraphicalUI::onSize(Fl_Widget* slider, void* ui) {
    GraphicalUI* gui = self(ui);
    gui->stopAndWait();
    gui->size = static_cast<int>(static_cast<Fl_Value_Slider*>(slider)->value());
    const int height = gui->imageHeightFor(gui->size);
    // A size the window cannot take leaves it as it is; Render reports it.
    if (fitsImageWindow(gui->size, height)) {
        gui->imageWindow->resizeWindow(gui->size, height);
    }
    gui->rayTracer->bufferReady = false;
}

// ---- Rendering ----

void GraphicalUI::onRender(Fl_Widget*, void* ui) { self(ui)->render(); }

void GraphicalUI::onStop(Fl_Widget*, void* ui) {
    GraphicalUI* gui = self(ui);
    gui->stopRequested = true;
    if (gui->activeRender) {
        gui->activeRender->requestStop();
    }
}

void GraphicalUI::render() {
    // Render pressed while a render is running (or being set up) is ignored: this call would
    // run nested inside the running render's loop.
    if (renderBusy || !rayTracer->hasScene()) {
        return;
    }
    const RenderPlan plan = planRender(rayTracer->camera(), renderRequest());
    const int width = size;
    const int height = plan.height;
    if (!fitsImageWindow(width, height)) {
        alert("Cannot render an image " + std::to_string(width) +
              " pixels wide with the camera's aspect ratio " +
              std::to_string(rayTracer->aspectRatio()) + ": its height must be 1 to " +
              std::to_string(MaxImageWindowSide) + " pixels.");
        return;
    }
    if (plan.problem) {
        alert(*plan.problem);
        return;
    }
    renderBusy = true;
    // Cleared before the set-up handles events: a Stop, Exit, Size or Load handled there
    // (their stopAndWait returns at once, as no worker runs yet) cancels this render.
    stopRequested = false;

    // Set up: a black image of the right size on screen before tracing starts.
    imageWindow->resizeWindow(width, height);
    imageWindow->show();
    renderHeight = height;
    nextRow = 0;
    RenderJob job = plan.job;
    job.runLength = 32;
    // Every render is counted, so that its cost map is there when asked for.
    job.statistics = &renderStatistics;
    job.imageStale = &debugWindow->imageStale;
    RenderSteps steps;
    steps.beforeStart = [this] {
        imageWindow->redraw();
        Fl::check();
        Fl::flush();
        if (stopRequested) {
            return false;
        }
        rendering = true;
        return true;
    };
    // Ticks of 500 ms (the wait reads a clock and returns early only when the workers have all
    // ended); other callbacks run from refreshWhileRendering.
    steps.tickMilliseconds = RenderTickMilliseconds;
    steps.whileRunning = [this](Render& run) {
        activeRender = &run;
        if (stopRequested) {
            run.requestStop();
        }
        nextRow = run.cursorRow();
        imageWindow->setProgress(renderProgressPercent(nextRow, renderHeight));
        refreshWhileRendering();
    };
    const RenderResult result = renderImage(*rayTracer, job, steps);
    activeRender = nullptr;
    nextRow = result.cursorRow;
    rendering = false;
    stopRequested = false;
    if (result.outcome == RenderOutcome::OutOfMemory) {
        alert(notEnoughMemoryMessage(width, height));
    }

    imageWindow->setProgress(std::nullopt);  // the title without the progress
    imageWindow->redraw();
    renderBusy = false;
}

// Every tick, input or not: the new title and the rows traced so far must reach the screen
// even while the user just waits. Events handled here may run any callback.
void GraphicalUI::refreshWhileRendering() {
    imageWindow->redraw();
    Fl::check();
    // Draws what the events damaged and sends the buffered requests (the title) to the server.
    Fl::flush();
}

void GraphicalUI::stopAndWait() {
    stopRequested = true;
    if (!rendering || !activeRender) {
        return;
    }
    activeRender->requestStop();
    // Wait for the workers, not for the render loop: this runs nested inside that loop, which
    // cannot finish before we return. They stop within one pixel.
    while (!activeRender->wait(StopWaitSliceMilliseconds)) {
        Fl::check();
    }
}
