#include "python/script_ui.h"

#include <algorithm>
#include <thread>

// The thread count of a render that names none: every core.
ScriptUI::ScriptUI() : TraceUI(std::max(1u, std::thread::hardware_concurrency())) {}
