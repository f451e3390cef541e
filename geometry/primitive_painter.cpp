/*
 * Keeps the single painter shared by all primitives; installing another replaces it.
 */
#include "geometry/primitive_painter.h"

namespace {
PrimitivePainter* installed = nullptr;
}  // namespace

PrimitivePainter* primitivePainter() { return installed; }

void installPrimitivePainter(PrimitivePainter* painter) { installed = painter; }
