#include "scene/packet_walk.h"

#include <bit>
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "scene/scene.h"
#include "support/random_scenes.h"
#include "support/test_support.h"

namespace {

// The same answer to the bit: found, distance, object, normal and surface coordinates.
void expectSameAnswer(bool found, const Intersection& got, bool expectedFound,
                      const Intersection& expected, const std::string& where) {
    ASSERT_EQ(found, expectedFound) << where;
    auto bits = [](double x) { return std::bit_cast<std::uint64_t>(x); };
    EXPECT_EQ(bits(got.t), bits(expected.t)) << where;
    if (!found) {
        return;
    }
    EXPECT_EQ(got.object, expected.object) << where;
    for (int a = 0; a < 3; ++a) {
        EXPECT_EQ(bits(got.normal[a]), bits(expected.normal[a])) << where;
    }
    EXPECT_EQ(bits(got.u), bits(expected.u)) << where;
    EXPECT_EQ(bits(got.v), bits(expected.v)) << where;
}

// A group of rays as a render makes them: camera rays from one origin through neighbouring
// pixels, shadow rays from scattered points toward one light, or unrelated rays.
int makeRays(RandomDraws& draw, const Scene& scene, Ray* rays, int capacity) {
    const int count = 1 + static_cast<int>(draw.unit() * capacity);
    const double kind = draw.unit();
    if (kind < 0.4) {
        const Ray centre = randomRay(draw, scene);
        const double spread = draw.unit() < 0.5 ? 0.01 : 0.5;  // some packets straddle an axis
        for (int k = 0; k < count; ++k) {
            const Vec3 direction = normalize(centre.direction + draw.vector(-spread, spread));
            rays[k] = Ray(centre.origin, direction, RayKind::Visibility);
        }
    } else if (kind < 0.7) {
        const Vec3 light = draw.vector(-12, 12);
        for (int k = 0; k < count; ++k) {
            const Vec3 from = randomRay(draw, scene).origin;
            rays[k] = Ray(from, normalize(light - from), RayKind::Shadow);
        }
    } else {
        for (int k = 0; k < count; ++k) {
            rays[k] = randomRay(draw, scene);
        }
    }
    return count;
}

}  // namespace

// Rays queried together get, each, exactly what the query of that ray alone gets, also where
// two objects tie, on planes, parallel to planes and from inside the scene box; and through a
// shallow tree whose large leaves are searched through their hierarchies.
TEST(PacketWalk, EachRayGetsWhatItsOwnQueryGets) {
    ScopedTestUI ui;
    ui.ui.rendering = true;  // queries go together only during renders
    RandomDraws draw(77);
    constexpr int Capacity = 2 * PacketWidth + 3;
    int hits = 0, rays = 0;
    for (int sceneIndex = 0; sceneIndex < 16; ++sceneIndex) {
        auto scene = randomScene(draw);
        BspTree shallow;
        shallow.build(scene->boundedObjects, 2, 5, scene->sceneBounds);
        for (int p = 0; p < 400; ++p) {
            Ray group[Capacity];
            const int count = makeRays(draw, *scene, group, Capacity);
            Intersection together[Capacity];
            bool found[Capacity];
            scene->intersectEach(group, together, found, count);

            PacketRay lanes[PacketWidth];
            Intersection inShallow[PacketWidth];
            int laneCount = 0;
            for (int k = 0; k < count; ++k) {
                const std::string where = "scene " + std::to_string(sceneIndex) + " group " +
                                          std::to_string(p) + " ray " + std::to_string(k);
                Intersection alone;
                const bool foundAlone = scene->intersect(group[k], alone);
                expectSameAnswer(found[k], together[k], foundAlone, alone, where);
                hits += foundAlone ? 1 : 0;
                ++rays;
                const ClipResult clip = shallow.clipRay(group[k]);
                if (clip.hit && laneCount < PacketWidth && packetEligible(group[k]) &&
                    octantOf(group[k]) == octantOf(group[0])) {
                    lanes[laneCount] = {&group[k], &inShallow[laneCount], clip.tMin, clip.tMax};
                    ++laneCount;
                }
            }
            traversePacket(shallow, lanes, laneCount);
            for (int k = 0; k < laneCount; ++k) {
                Intersection alone;
                const ClipResult clip = shallow.clipRay(*lanes[k].ray);
                const bool foundAlone = shallow.traverse(*lanes[k].ray, alone, clip.tMin, clip.tMax);
                expectSameAnswer(lanes[k].hit, *lanes[k].isect, foundAlone, alone,
                                 "shallow tree, scene " + std::to_string(sceneIndex) +
                                     " group " + std::to_string(p) + " lane " + std::to_string(k));
            }
        }
        EXPECT_TRUE(scene->rayLog.empty());
    }
    EXPECT_GT(hits, rays / 5);  // the sample must exercise hits, not only misses
}

// Outside renders the rays are queried one after the other, each logged in turn.
TEST(PacketWalk, OutsideRendersEveryQueryIsLoggedInOrder) {
    ScopedTestUI ui;
    RandomDraws draw(5);
    auto scene = randomScene(draw);
    Ray group[PacketWidth];
    for (Ray& ray : group) {
        ray = randomRay(draw, *scene);
    }
    Intersection together[PacketWidth];
    bool found[PacketWidth];
    scene->intersectEach(group, together, found, PacketWidth);
    ASSERT_EQ(scene->rayLog.size(), static_cast<std::size_t>(PacketWidth));
    for (int k = 0; k < PacketWidth; ++k) {
        EXPECT_EQ(scene->rayLog[k].first.direction, group[k].direction);
        EXPECT_EQ(scene->rayLog[k].second.t, together[k].t);
    }
}
