/*
 * Builds the debugging window, a menu bar above the OpenGL view, and forwards showing, hiding and
 * redrawing to its widgets. Each menu choice carries the view as callback data and is written
 * straight into the view's settings, so the window holds no second copy of them to keep in step.
 */
#include "debugview/debugging_window.h"

#include <algorithm>
#include <iterator>
#include <type_traits>

#include <FL/Fl_Menu_Bar.H>
#include <FL/Fl_Window.H>

#include "debugview/debugging_view.h"

namespace {

// The data must have been stored as a DebuggingView pointer. The class has two bases, so a pointer
// to its settings part would have another address and this cast would not correct it.
DebuggingView* viewOf(void* data) { return static_cast<DebuggingView*>(data); }

// The state of the toggle item just chosen.
bool toggleState(Fl_Widget* menu) { return static_cast<Fl_Menu_*>(menu)->mvalue()->value() != 0; }

// Value initialisation zeroes the fields not set here, such as the shortcut and the label style.
Fl_Menu_Item item(const char* text, Fl_Callback* callback, void* data, int flags) {
    Fl_Menu_Item result{};
    result.text = text;
    result.callback_ = callback;
    result.user_data_ = data;
    result.flags = flags;
    return result;
}

// Opens a level that runs to its matching EndOfMenu, so the two must stay paired in the table.
Fl_Menu_Item submenu(const char* text) { return item(text, nullptr, nullptr, FL_SUBMENU); }

// The toolkit takes an item with null text as the end of a submenu or of the whole menu.
constexpr Fl_Menu_Item EndOfMenu{};

// A toggle item that stores its state in one of the view's flags.
template <bool DebugViewSettings::*Flag>
Fl_Menu_Item toggle(const char* text, DebuggingView* view) {
    // A lambda can become a plain callback pointer only if it captures nothing, so the flag is a
    // template argument. The check mark starts on without reading the flag, so the two agree at
    // first only if the flag starts out true.
    return item(
        text, [](Fl_Widget* menu, void* data) { viewOf(data)->*Flag = toggleState(menu); }, view,
        FL_MENU_TOGGLE | FL_MENU_VALUE);
}

// The value is a template argument because the callback data is already taken by the view.
template <ShadingMode Mode>
void setShading(Fl_Widget*, void* data) {
    viewOf(data)->shading = Mode;
}

// 0 is the menu's "High" and 3 its "Poor", so a larger number means a coarser picture.
template <int Quality>
void setQuality(Fl_Widget*, void* data) {
    viewOf(data)->quality = Quality;
}

// 1 selects the default lighting and 0 the scene's own.
template <int Default>
void setLighting(Fl_Widget*, void* data) {
    viewOf(data)->defaultLighting = Default;
}

}  // namespace

DebuggingWindow::DebuggingWindow()
    : mainWindow(std::make_unique<Fl_Window>(386, 395, "Debugging trace")),
      menuBar(new Fl_Menu_Bar(0, 0, 390, 25)),
      debugView(new DebuggingView(0, 25, 385, 370, "DebuggingView")),
      imageStale(debugView->imageStale) {
    // The view takes up changes in the window's size, so the menu bar keeps its height.
    mainWindow->resizable(debugView);
    mainWindow->end();
    menuBar->box(FL_NO_BOX);

    // Every item only stores its value in the view; it shows at the next redraw.
    DebuggingView* v = debugView;
    const Fl_Menu_Item items[] = {
        submenu("Shading"),
        item("Normal", setShading<ShadingMode::Normal>, v, FL_MENU_RADIO | FL_MENU_VALUE),
        item("Flat shading", setShading<ShadingMode::FlatShading>, v, FL_MENU_RADIO),
        item("Wireframe", setShading<ShadingMode::Wireframe>, v, FL_MENU_RADIO | FL_MENU_DIVIDER),
        submenu("Quality"),
        item("High", setQuality<0>, v, FL_MENU_RADIO),
        item("Medium", setQuality<1>, v, FL_MENU_RADIO | FL_MENU_VALUE),
        item("Low", setQuality<2>, v, FL_MENU_RADIO),
        item("Poor", setQuality<3>, v, FL_MENU_RADIO),
        EndOfMenu,
        EndOfMenu,
        submenu("Lighting"),
        item("Default lighting", setLighting<1>, v, FL_MENU_RADIO | FL_MENU_VALUE),
        item("Scene lighting", setLighting<0>, v, FL_MENU_RADIO),
        EndOfMenu,
        submenu("Materials"),
        toggle<&DebugViewSettings::useSceneMaterials>("Use scene materials", v),
        EndOfMenu,
        submenu("Display"),
        toggle<&DebugViewSettings::showGeometry>("Geometry", v),
        toggle<&DebugViewSettings::showLights>("Lights", v),
        toggle<&DebugViewSettings::showCamera>("Camera", v),
        toggle<&DebugViewSettings::showAxes>("Axes", v),
        toggle<&DebugViewSettings::showNormals>("Normals", v),
        submenu("Rays"),
        toggle<&DebugViewSettings::showVisibility>("Visibility", v),
        toggle<&DebugViewSettings::showReflection>("Reflection", v),
        toggle<&DebugViewSettings::showRefraction>("Refraction", v),
        toggle<&DebugViewSettings::showShadow>("Shadow", v),
        EndOfMenu,
        EndOfMenu,
        EndOfMenu,
    };
    // An entry added above without enlarging menuItems to match stops the build here.
    static_assert(std::size(items) == std::extent_v<decltype(menuItems)>);
    std::copy(std::begin(items), std::end(items), menuItems);
    // The menu bar uses this array in place rather than copying it, so it must be a member; the
    // local table is gone when the constructor returns.
    menuBar->menu(menuItems);
}

DebuggingWindow::~DebuggingWindow() = default;

void DebuggingWindow::setRayTracer(RayTracer* tracer) { debugView->setRayTracer(tracer); }

// The outer window goes first, as the view is a subwindow created inside it.
void DebuggingWindow::show() {
    mainWindow->show();
    debugView->show();
}

// The view goes first, so that it can delete its OpenGL objects while its context still exists.
void DebuggingWindow::hide() {
    debugView->hide();
    mainWindow->hide();
}

// This only marks the view as needing a redraw; the toolkit calls draw later from its event loop.
void DebuggingWindow::redrawView() { debugView->redraw(); }
