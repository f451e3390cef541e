// Object-space drawing of the primitives for the debugging view.
#include "geometry/box.h"
#include "geometry/cone.h"
#include "geometry/cylinder.h"
#include "geometry/sphere.h"
#include "geometry/square.h"
#include "geometry/trimesh.h"

// The debugging view does not draw geometry yet.
void Sphere::drawLocal(int, bool) const {}
void Square::drawLocal(int, bool) const {}
void Box::drawLocal(int, bool) const {}
void Cylinder::drawLocal(int, bool) const {}
void Cone::drawLocal(int, bool) const {}
void Trimesh::drawLocal(int, bool) const {}
