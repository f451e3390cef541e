// World-space tests of the primitives through their transforms.
#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "geometry/box.h"
#include "geometry/cone.h"
#include "geometry/cylinder.h"
#include "geometry/ray_case.h"
#include "geometry/sphere.h"
#include "geometry/square.h"
#include "scene/transform.h"

namespace {

Ray worldRay(const Vec3& origin, const Vec3& direction) {
    return Ray(origin, direction, RayKind::Visibility);
}

// Two unit vectors perpendicular to n and to each other.
void tangents(const Vec3& n, Vec3& t1, Vec3& t2) {
    const Vec3 ax(std::fabs(n.x), std::fabs(n.y), std::fabs(n.z));
    const Vec3 helper = ax.x <= ax.y && ax.x <= ax.z ? Vec3(1, 0, 0)
                        : ax.y <= ax.z               ? Vec3(0, 1, 0)
                                                     : Vec3(0, 0, 1);
    t1 = normalize(cross(n, helper));
    t2 = normalize(cross(n, t1));
}

}  // namespace

TEST(WorldIntersect, ScaledSphereReportsWorldDistance) {
    Sphere sphere(nullptr, std::make_unique<Material>());
    Transform root(nullptr, scaling(2, 2, 2));
    sphere.transform = &root;

    Intersection isect;
    ASSERT_TRUE(sphere.intersect(worldRay({0, 0, 10}, {0, 0, -1}), isect));
    EXPECT_NEAR(isect.t, 8, 1e-12);
    expectNear(isect.normal, {0, 0, 1});
    EXPECT_EQ(isect.object, &sphere);

    // t is measured in units of the world direction: doubling it halves t.
    ASSERT_TRUE(sphere.intersect(worldRay({0, 0, 10}, {0, 0, -2}), isect));
    EXPECT_NEAR(isect.t, 4, 1e-12);
}

TEST(WorldIntersect, NonUniformScaleGivesTheTrueSurfaceNormal) {
    // The ellipsoid x^2/4 + y^2 + z^2 = 1, hit at (1, 0, sqrt(3)/2), where the gradient is
    // (x/4, y, z).
    Sphere sphere(nullptr, std::make_unique<Material>());
    Transform root(nullptr, scaling(2, 1, 1));
    sphere.transform = &root;

    Intersection isect;
    ASSERT_TRUE(sphere.intersect(worldRay({1, 0, 10}, {0, 0, -1}), isect));
    const double z = std::sqrt(3.0) / 2;
    EXPECT_NEAR(isect.t, 10 - z, 1e-12);
    expectNear(isect.normal, normalize({0.25, 0, z}), 1e-12);
}

// Random placements and rays: a world hit must be the object-space hit carried back. The
// object-space ray is built the way the world test builds it, so both agree on hit or miss.
TEST(WorldIntersect, MatchesTheObjectSpaceHit) {
    using Factory = std::function<std::unique_ptr<SceneObject>()>;
    const std::vector<std::pair<const char*, Factory>> primitives = {
        {"sphere", [] { return std::make_unique<Sphere>(nullptr, std::make_unique<Material>()); }},
        {"square", [] { return std::make_unique<Square>(nullptr, std::make_unique<Material>()); }},
        {"box", [] { return std::make_unique<Box>(nullptr, std::make_unique<Material>()); }},
        {"cylinder",
         [] { return std::make_unique<Cylinder>(nullptr, std::make_unique<Material>()); }},
        {"open cylinder",
         [] { return std::make_unique<Cylinder>(nullptr, std::make_unique<Material>(), false); }},
        {"cone",
         [] {
             return std::make_unique<Cone>(nullptr, std::make_unique<Material>(), 1, 1, 0, true);
         }},
        {"open cone",
         [] {
             return std::make_unique<Cone>(nullptr, std::make_unique<Material>(), 2, 1, 0.5, false);
         }},
    };

    std::mt19937 rng(1234567);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    auto uniform = [&](double lo, double hi) { return lo + (hi - lo) * unit(rng); };
    auto uniformVec = [&](const Vec3& lo, const Vec3& hi) {
        const double x = uniform(lo.x, hi.x);
        const double y = uniform(lo.y, hi.y);
        const double z = uniform(lo.z, hi.z);
        return Vec3(x, y, z);
    };

    constexpr int RaysPerPrimitive = 300;
    for (const auto& [name, make] : primitives) {
        SCOPED_TRACE(name);
        int hits = 0;
        for (int i = 0; i < RaysPerPrimitive; ++i) {
            // A random placement with non-uniform scale. Values are drawn one statement at a
            // time so that their order does not depend on argument evaluation order.
            const Vec3 shift = uniformVec({-2, -2, -2}, {2, 2, 2});
            const double angle = uniform(0, 6.3);
            const Vec3 axis = uniformVec({-1, -1, -1}, {1, 1, 1});
            const Vec3 scale = uniformVec({0.3, 0.3, 0.3}, {3, 3, 3});
            const Mat4 placement =
                translation(shift.x, shift.y, shift.z) *
                rotation(angle, static_cast<float>(axis.x), static_cast<float>(axis.y),
                         static_cast<float>(axis.z)) *
                scaling(scale.x, scale.y, scale.z);
            const Transform node(nullptr, placement);
            const std::unique_ptr<SceneObject> object = make();
            object->transform = &node;

            // A non-unit ray from a random point toward a point of the object's local box.
            const BoundingBox box = object->computeLocalBounds();
            const Vec3 target = transformPoint(node.world, uniformVec(box.min, box.max));
            const Vec3 origin = target + uniformVec({-8, -8, -8}, {8, 8, 8});
            const Vec3 direction = (target - origin) * uniform(0.05, 0.3);

            const Vec3 localOrigin = transformPoint(node.inverse, origin);
            const Vec3 localDirection =
                transformPoint(node.inverse, origin + direction) - localOrigin;
            const double length = localDirection.length();
            const Ray localRay(localOrigin, localDirection / length, RayKind::Visibility);

            Intersection world;
            Intersection local;
            const bool worldHit = object->intersect(worldRay(origin, direction), world);
            ASSERT_EQ(worldHit, object->intersectLocal(localRay, local)) << "ray " << i;
            if (!worldHit) {
                continue;
            }
            ++hits;
            SCOPED_TRACE(i);

            // Same hit, distance in units of the world direction.
            EXPECT_EQ(world.object, object.get());
            EXPECT_NEAR(world.t * length, local.t, 1e-9 * (1 + local.t));
            expectNear(origin + direction * world.t,
                       transformPoint(node.world, localRay.at(local.t)), 1e-8);
            EXPECT_EQ(world.u, local.u);
            EXPECT_EQ(world.v, local.v);

            // A unit normal perpendicular to the transformed surface, on the same side.
            const Mat3 m = upperLeft(node.world);
            EXPECT_NEAR(world.normal.length(), 1.0, 1e-12);
            Vec3 t1, t2;
            tangents(local.normal, t1, t2);
            EXPECT_NEAR(dot(world.normal, normalize(m * t1)), 0.0, 1e-9);
            EXPECT_NEAR(dot(world.normal, normalize(m * t2)), 0.0, 1e-9);
            EXPECT_GT(dot(world.normal, m * local.normal), 0.0);
        }
        EXPECT_GT(hits, RaysPerPrimitive / 3);
    }
}
