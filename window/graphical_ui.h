#pragma once

#include <atomic>
#include <memory>
#include <string>

#include <FL/Fl_Menu_Item.H>

#include "cli/trace_ui.h"
#include "tracer/render_statistics.h"
#include "window/file_watch.h"

class DebuggingWindow;
class Fl_Button;
class Fl_Check_Button;
class Fl_Menu_Bar;
class Fl_Native_File_Chooser;
class Fl_Value_Slider;
class Fl_Widget;
class Fl_Window;
class ImageNotes;
class Render;
class TraceGLWindow;
class WarningWindow;

// The windowed front end: a control window with a menu bar, sliders, check buttons and Render
// and Stop; the rendered image in a TraceGLWindow; the debugging window, shown on demand.
//
// A render runs inside the Render callback, which handles events in 500 ms ticks while the
// workers trace, so every other callback may run nested inside a render. Callbacks that
// replace or resize what the workers read stop the render first (stopAndWait). Workers never
// touch widgets: only this thread draws.
class GraphicalUI : public TraceUI {
public:
    GraphicalUI();
    ~GraphicalUI();

    // Asks for a double-buffered visual, shows the control window and runs the event loop
    // until no window is shown.
    int run() override;
    // A modal alert box with the message, shown literally in a fixed-width font; during a
    // load, after a line naming the scene file.
    void alert(const std::string& message) override;
    // Lists the message in the warning note (not modal), shown once for each load that warns.
    void warn(const std::string& message) override;
    // Also hands the tracer to the image window and the debugging window.
    void setRayTracer(RayTracer* tracer) override;
    // Prints the probe's shading line to standard output, as everywhere, and keeps it for the
    // image notes.
    void probeLine(const char* text) override;

    // What the dialogs of File > Load Scene and File > Save Image lead to, once a path (and
    // for saving, the filter index) has been chosen. Loading makes the path the current scene
    // file (for Reload Scene and Watch Scene File) whatever the result, which it returns.
    // Saving refuses, with an alert, a path that names the current or the loaded scene file.
    bool loadSceneFile(const std::string& path);
    void saveImageFile(const std::string& path, int filterIndex);

    // Asks the running render to stop and returns once its workers have all ended, handling
    // events meanwhile. Returns at once when no render runs; called during a render's set-up,
    // it cancels that render before any worker starts.
    void stopAndWait();

    bool isRendering() const { return rendering; }

    // Set by Stop (and by what must stop a render) to stop the running render, or to cancel
    // one whose set-up is handling events.
    // The running render takes it at its next tick; another thread may set it too.
    std::atomic<bool> stopRequested{false};
    // The last render's image height and where its workers left the cursor (updated while it
    // runs): the rows below were handed out.
    int renderHeight = 0;
    int nextRow = 0;

    // Widgets; the control window owns the ones inside it. The notes' buffer outlives the
    // control window, which holds their display.
    std::unique_ptr<ImageNotes> imageNotes;
    std::unique_ptr<Fl_Window> mainWindow;
    Fl_Menu_Bar* menuBar;
    Fl_Value_Slider* depthSlider;
    Fl_Value_Slider* sizeSlider;
    Fl_Value_Slider* threadsSlider;
    Fl_Check_Button* antialiasButton;
    Fl_Check_Button* debugButton;
    Fl_Check_Button* bspButton;
    Fl_Button* renderButton;
    Fl_Button* stopButton;
    std::unique_ptr<TraceGLWindow> imageWindow;
    std::unique_ptr<DebuggingWindow> debugWindow;
    std::unique_ptr<WarningWindow> warningWindow;  // the last load's warnings
    // Made on first use and kept, so that it remembers the last chosen filter.
    std::unique_ptr<Fl_Native_File_Chooser> fileChooser;
    // The folder Save Image last wrote into, where its dialog starts; empty before the first
    // save, when it starts in the scene file's folder.
    std::string lastImageFolder;

private:
    static void onLoadScene(Fl_Widget*, void* ui);
    static void onReloadScene(Fl_Widget*, void* ui);
    static void onWatchScene(Fl_Widget*, void* ui);
    static void onShowCostMap(Fl_Widget*, void* ui);
    static void onWatchTick(void* ui);
    static void onSaveImage(Fl_Widget*, void* ui);
    static void onExit(Fl_Widget*, void* ui);
    static void onAbout(Fl_Widget*, void* ui);
    static void onDepth(Fl_Widget*, void* ui);
    static void onSize(Fl_Widget*, void* ui);
    static void onThreads(Fl_Widget*, void* ui);
    static void onAntialias(Fl_Widget*, void* ui);
    static void onBsp(Fl_Widget*, void* ui);
    static void onDebugDisplay(Fl_Widget*, void* ui);
    static void onRender(Fl_Widget*, void* ui);
    static void onStop(Fl_Widget*, void* ui);

    void render();
    void refreshWhileRendering();
    // Watch Scene File: while on, the current scene file is checked twice a second; a change
    // that has settled is loaded and, when it loads, rendered. A running render is stopped.
    void setWatching(bool on);
    void watchTick();
    // The chooser's path, or an empty string when the user cancelled or the dialog failed.
    // The dialog starts in `folder`, proposing the file name `name` (none when empty).
    std::string choosePath(int type, const char* filter, const char* title,
                           const std::string& folder, const std::string& name);

    static constexpr int WatchMenuItem = 4;     // index of File > Watch Scene File
    static constexpr int CostMapMenuItem = 11;  // index of View > Show Cost Map
    Fl_Menu_Item menuItems[14];
    // The current scene file: the one last loaded or tried (none before), and its state as
    // last read, which Watch Scene File compares with.
    FileWatch sceneFile;
    std::string loadedScene;            // the file of the scene the tracer holds; empty without one
    std::string loadingPath;            // the scene file being loaded; empty outside loads
    bool watchBusy = false;             // a watch tick is on the stack (alerts run nested loops)
    bool renderBusy = false;            // render() is on the stack (set-up included)
    RenderStatistics renderStatistics;  // of the last render, for its cost map
    Render* activeRender = nullptr;     // the running render's workers, for stopAndWait
};
