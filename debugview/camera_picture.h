#pragma once

struct DebugViewSettings;
class RayTracer;

// The scene camera as a white pyramid from its eye to the image rectangle (centred at look,
// spanned by u and v), the tracer's image on that rectangle at 70 % opacity and a white frame
// just outside it. The image is loaded into a mipmapped texture when the view's imageStale is
// set and the tracer's buffer is ready; until then the rectangle is translucent black.
// The tracer must have a scene.
void drawCameraPicture(DebugViewSettings& view, const RayTracer& tracer);

// Forgets the image texture (deleting it first when deleteTexture is true, which needs its
// context to be current) and marks the image stale so that it is loaded again.
void releaseImageTexture(DebugViewSettings& view, bool deleteTexture);
