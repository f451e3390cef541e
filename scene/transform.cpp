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

Transform* Transform::createChild(const Mat4& local) {
    children.push_back(std::make_unique<Transform>(this, local));
    return children.back().get();
}
