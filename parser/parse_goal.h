#pragma once

// What a parse is for: a scene to render, or only its camera (the picture's size). The second
// reports the same errors for the same text but makes less: texture files are only checked to
// open as images, and a mesh's faces are only checked, not made. Its scene is never rendered.
enum class ParseGoal { WholeScene, CameraOnly };
