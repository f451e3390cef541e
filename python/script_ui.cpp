/*
 * Sets up the front end; hardware_concurrency may return 0, hence the minimum of one.
 */
#include "python/script_ui.h"

#include <algorithm>
#include <thread>

ScriptUI::ScriptUI()
    : TraceUI(1), defaultThreadCount(std::max(1u, std::thread::hardware_concurrency())) {}
