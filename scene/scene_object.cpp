/*
 * Carries world rays into an object's space and hits back out, and hands drawing to the installed
 * painter. A world-space test runs toObjectSpace, then intersectObjectRay, which calls the shape's
 * own intersectLocal; the direction's length passes from the first half to the second.
 */
#include "scene/scene_object.h"

#include "scene/scene_painter.h"
#include "scene/transform.h"

void SceneElement::draw(int, bool) const {}

void Geometry::draw(int detail, bool useMaterial) const {
    withScenePainter(
        [&](ScenePainter& painter) { painter.drawGeometry(*this, detail, useMaterial); });
}

void Geometry::drawLocal(int, bool) const {}

void SceneObject::draw(int detail, bool useMaterial) const {
    withScenePainter(
        [&](ScenePainter& painter) { painter.drawObject(*this, detail, useMaterial); });
}

void Geometry::computeBounds() { bounds = transform->worldBox(computeLocalBounds()); }

bool SceneObject::intersect(const Ray& ray, Intersection& isect) const {
    return intersectObjectRay(toObjectSpace(*transform, ray), isect);
}

ObjectRay SceneObject::toObjectSpace(const Transform& node, const Ray& ray) {
    // Take the ray into object space and re-normalise its direction.
    const Vec3 localOrigin = transformPoint(node.inverse, ray.origin);
    // The direction travels as the difference of two carried points, so the translation in the
    // inverse cancels out.
    const Vec3 localEnd = transformPoint(node.inverse, ray.origin + ray.direction);
    Vec3 localDirection = localEnd - localOrigin;
    const double length = localDirection.length();
    localDirection = localDirection / length;
    return {Ray(localOrigin, localDirection, ray.kind), length};
}

bool SceneObject::intersectObjectRay(const ObjectRay& local, Intersection& isect) const {
    // The object-space test.
    if (!intersectLocal(local.ray, isect)) {
        return false;
    }

    // Bring the normal and the distance back to world space.
    isect.normal = normalize(transform->normalMatrix * isect.normal);
    // Under a uniform scale of 2 a unit world direction has local length 0.5, so a local hit at 3
    // becomes t = 3 / 0.5 = 6.
    isect.t /= local.length;
    return true;
}
