/*
 * Keeps the one painter pointer that the drawing calls look up.
 */
#include "scene/scene_painter.h"

namespace {
ScenePainter* installed = nullptr;
}  // namespace

ScenePainter* scenePainter() { return installed; }

void installScenePainter(ScenePainter* painter) { installed = painter; }
