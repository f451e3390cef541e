#pragma once

// The world axes from the origin: x red, y green, z blue, one unit long, with their letters
// at 1.2. Leaves flat shading on and lighting on.
void drawAxes();
