#include "scene/transform.h"

Transform::Transform(Transform* parentNode, const Mat4& local)
    : world(parentNode ? parentNode->world * local : local),
      inverse(::inverse(world)),
      normalMatrix(transpose(::inverse(upperLeft(world)))),
      parent(parentNode) {}

Transform::~Transform() {
    // Children go first, depth first, in creation order.
    for (auto& child : children) {
        child.reset();
    }
}

BoundingBox Transform::worldBox(const BoundingBox& local) const {
    if (world(3, 0) == 0 && world(3, 1) == 0 && world(3, 2) == 0 && world(3, 3) == 1) {
        return transformBox(world, local);
    }
    // A scene file may give any fourth row. Hits are tested through rows 0-2 of `inverse`
    // alone (points carry an implicit w = 1), so the object the hit test sees is placed by the
    // inverse of that affine map, not by `world`: bound that.
    Mat4 seenInverse = inverse;
    seenInverse(3, 0) = 0;
    seenInverse(3, 1) = 0;
    seenInverse(3, 2) = 0;
    seenInverse(3, 3) = 1;
    return transformBox(::inverse(seenInverse), local);
}

Transform* Transform::createChild(const Mat4& local) {
    children.push_back(std::make_unique<Transform>(this, local));
    return children.back().get();
}
