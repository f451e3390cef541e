#include "accel/nearest_hit_factory.h"

#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "accel/bsp_tree.h"
#include "scene/scene.h"
#include "support/random_scenes.h"

namespace {

// Where the hit's object stands in its scene's bounded or unbounded list (-1 for none), to
// compare two copies of a scene.
long positionOf(const Scene& scene, const Intersection& isect) {
    for (const auto* list : {&scene.boundedObjects, &scene.unboundedObjects}) {
        const auto found = std::find(list->begin(), list->end(), isect.object);
        if (found != list->end()) {
            return (found - list->begin()) + (list == &scene.boundedObjects ? 0 : 1000000);
        }
    }
    return -1;
}

}  // namespace

// Each structure is made on first ask and kept; before then the scene answers in list order,
// and the plain list the factory makes gives exactly that answer.
TEST(NearestHitFactory, EachChoiceIsMadeOnceAndTheListAnswersAsTheUnpreparedScene) {
    for (std::uint64_t seed : {7u, 8u, 9u}) {
        RandomDraws made(seed), plain(seed);
        auto withList = randomScene(made);
        auto unprepared = randomScene(plain);
        EXPECT_EQ(withList->structure(Accel::None), nullptr);
        prepareNearestHit(*withList, Accel::None);
        const NearestHitStructure* first = withList->structure(Accel::None);
        ASSERT_NE(first, nullptr);
        prepareNearestHit(*withList, Accel::None);
        EXPECT_EQ(withList->structure(Accel::None), first);
        ASSERT_NE(bspTreeOf(*withList), nullptr);  // the random scenes come with the tree

        const QueryContext list{.accel = Accel::None};
        for (int r = 0; r < 500; ++r) {
            const Ray ray = randomRay(made, *withList);
            (void)randomRay(plain, *unprepared);  // the same draws
            Intersection a, b;
            const bool hitA = withList->intersect(ray, a, list);
            const bool hitB = unprepared->intersect(ray, b, list);
            const std::string where = "seed " + std::to_string(seed) + " ray " + std::to_string(r);
            ASSERT_EQ(hitA, hitB) << where;
            EXPECT_EQ(a.t, b.t) << where;
            EXPECT_EQ(positionOf(*withList, a), positionOf(*unprepared, b)) << where;
        }
    }
}
