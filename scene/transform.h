#pragma once

#include <memory>
#include <vector>

#include "math/bounding_box.h"
#include "math/matrix.h"

// One node of the transform tree. Holds its accumulated object-to-world matrix and the two
// matrices derived from it; all three are fixed at construction.
class Transform {
public:
    Mat4 world;         // parent's world * local (local alone for a root)
    Mat4 inverse;       // inverse(world)
    Mat3 normalMatrix;  // transpose(inverse(upperLeft(world))): brings normals to world space
    Transform* parent = nullptr;
    std::vector<std::unique_ptr<Transform>> children;

    Transform(Transform* parent, const Mat4& local);
    ~Transform();

    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    // The world box of an object whose local box is `local`: the box of the region that the hit
    // test sees through `inverse`.
    BoundingBox worldBox(const BoundingBox& local) const;

    // The only way the parser makes nodes: a child placed by `local`, appended to children.
    Transform* createChild(const Mat4& local);
};
