#include "accel/nearest_hit_factory.h"
#include "bench/packet_walk.h"

#include <bit>
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "accel/bsp_tree.h"
#include "support/random_scenes.h"
#include "support/test_support.h"
#include "scene/scene.h"

namespace {

// The same answer: found or not, and a hit's distance, object, normal and surface coordinates
// to the bit.
void expectSameAnswer(bool found, const Intersection& got, bool expectedFound,
                      const Intersection& expected, const std::string& where) {
    ASSERT_EQ(found, expectedFound) << where;
    if (!found) {
        return;  // what the record holds then is no answer
    }
    auto bits = [](double x) { return std::bit_cast<std::uint64_t>(x); };
    EXPECT_EQ(bits(got.t), bits(expected.t)) << where;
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

// Walked together, each ray gets exactly what its own walk gets, also where two objects tie,
// on planes, parallel to planes, from inside the scene box and in packets whose rays point
// opposite ways; through the scene's tree and through a shallow one whose large leaves are
// searched through their hierarchies. The packet steps through fewer inner nodes.
TEST(PacketWalk, EachRayGetsWhatItsOwnWalkGets) {
    RandomDraws draw(77);
    int hits = 0, rays = 0;
    WalkCounts alone, together;
    for (int sceneIndex = 0; sceneIndex < 16; ++sceneIndex) {
        auto scene = randomScene(draw);
        BspTree shallow;
        shallow.build(scene->boundedObjects, 2, 5, scene->sceneBounds);
        for (int p = 0; p < 400; ++p) {
            Ray group[PacketWidth];
            const int count = makeRays(draw, *scene, group, PacketWidth);
            for (const BspTree* tree : {bspTreeOf(*scene), static_cast<const BspTree*>(&shallow)}) {
                PacketRay lanes[PacketWidth];
                Intersection inPacket[PacketWidth];
                int laneCount = 0;
                for (int k = 0; k < count; ++k) {
                    const ClipResult clip = tree->clipRay(group[k]);
                    if (clip.hit && packetEligible(group[k])) {
                        lanes[laneCount] = {&group[k], &inPacket[laneCount], clip.tMin, clip.tMax};
                        ++laneCount;
                    }
                }
                traversePacket(*tree, lanes, laneCount, &together);
                for (int k = 0; k < laneCount; ++k) {
                    Intersection own;
                    const bool found =
                        tree->traverse(*lanes[k].ray, own, lanes[k].tmin, lanes[k].tmax, 0, &alone);
                    expectSameAnswer(lanes[k].hit, *lanes[k].isect, found, own,
                                     std::string(tree == &shallow ? "shallow tree, " : "") +
                                         "scene " + std::to_string(sceneIndex) + " group " +
                                         std::to_string(p) + " lane " + std::to_string(k));
                    hits += found ? 1 : 0;
                    ++rays;
                }
            }
        }
    }
    EXPECT_GT(hits, rays / 5);  // the sample must exercise hits, not only misses
    // Each ray needs the same nodes in a packet as alone; the packet steps through them once.
    EXPECT_EQ(together.innerSteps, alone.innerSteps);
    EXPECT_EQ(together.leafVisits, alone.leafVisits);
    EXPECT_EQ(together.objectTests, alone.objectTests);
    EXPECT_LT(together.stepsTaken, alone.stepsTaken);
}
