#include "accel/nearest_hit_factory.h"
#include "accel/embree_index.h"

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "geometry/box.h"
#include "geometry/cone.h"
#include "geometry/sphere.h"
#include "geometry/square.h"
#include "scene/material.h"
#include "scene/trace_counts.h"
#include "support/random_scenes.h"
#include "support/scene_builder.h"
#include "support/test_support.h"
#include "scene/scene.h"

namespace {

// Skips a test when the program was built without Embree.
#define REQUIRE_EMBREE()                                                \
    if (!EmbreeIndex::builtIn()) {                                      \
        GTEST_SKIP() << "built without Embree: --accel embree refuses"; \
    }

const QueryContext embree{.accel = Accel::Embree};
const QueryContext list{.accel = Accel::None};
const QueryContext bsp{.accel = Accel::Bsp};

// A square without a box: tested before the bounded objects, on every ray.
class FreeSquare : public Square {
public:
    using Square::Square;
    bool hasBoundingBox() const override { return false; }
};

// A sphere whose box is not trusted to hold its hits, so the index tests it on every query.
class LooseSphere : public Sphere {
public:
    using Sphere::Sphere;
    bool hitsStayInBounds() const override { return false; }
};

Ray rayAlong(const Vec3& origin, const Vec3& direction) {
    return Ray(origin, normalize(direction), RayKind::Visibility);
}

// The same hit, bit for bit: object, distance, normal, surface coordinates and blended material.
void expectSameHit(const Intersection& got, const Intersection& want, const std::string& where) {
    ASSERT_EQ(got.object, want.object) << where;
    EXPECT_EQ(got.t, want.t) << where;
    EXPECT_EQ(got.normal, want.normal) << where;
    EXPECT_EQ(got.u, want.u) << where;
    EXPECT_EQ(got.v, want.v) << where;
    ASSERT_EQ(got.hasOwnMaterial(), want.hasOwnMaterial()) << where;
    EXPECT_EQ(got.getMaterial()->diffuse.value, want.getMaterial()->diffuse.value) << where;
}

}  // namespace

// Random scenes of every primitive kind (meshes with per-vertex normals and materials) under
// random transforms, some with a fourth row other than (0, 0, 0, 1), and random rays: outside
// and inside the scene box, on splitting planes, axis-parallel. Embree's answer is the list's,
// bit for bit; the BSP tree's differs only in near ties, where it may keep a hit up to
// HitEpsilon farther than the nearest.
TEST(EmbreeRandomized, EmbreeGivesTheListsHitAndTheTreesBarNearTies) {
    REQUIRE_EMBREE();
    RandomDraws draw(20261218);
    int rays = 0, hits = 0, nearTies = 0, looseObjects = 0;
    for (int sceneIndex = 0; sceneIndex < 20; ++sceneIndex) {
        auto scene = randomScene(draw, true);
        prepareNearestHit(*scene, Accel::Embree);
        for (const SceneObject* object : scene->boundedObjects) {
            looseObjects += object->hitsStayInBounds() ? 0 : 1;
        }
        for (int r = 0; r < 2000; ++r) {
            const Ray ray = randomRay(draw, *scene);
            const std::string where = "scene " + std::to_string(sceneIndex) + " ray " +
                                      std::to_string(r) + " from " +
                                      testing::PrintToString(ray.origin) + " along " +
                                      testing::PrintToString(ray.direction);
            Intersection withEmbree, withList, withTree;
            const bool foundWithEmbree = scene->intersect(ray, withEmbree, embree);
            const bool foundWithList = scene->intersect(ray, withList, list);
            const bool foundWithTree = scene->intersect(ray, withTree, bsp);
            ++rays;
            ASSERT_EQ(foundWithEmbree, foundWithList) << where;
            ASSERT_EQ(foundWithTree, foundWithList) << where;
            EXPECT_EQ(withEmbree.t, withList.t) << where;  // NoHitDistance on a miss
            if (!foundWithList) {
                continue;
            }
            ++hits;
            expectSameHit(withEmbree, withList, where);
            if (withTree.object != withEmbree.object || withTree.t != withEmbree.t) {
                ++nearTies;
                EXPECT_LE(std::abs(withTree.t - withEmbree.t), HitEpsilon) << where;
            }
        }
    }
    RecordProperty("hits", hits);
    RecordProperty("nearTies", nearTies);
    // The sample must exercise hits and loose objects, and near ties must stay rare.
    EXPECT_GT(hits, rays / 5);
    EXPECT_GT(looseObjects, 20);
    EXPECT_LT(nearTies, hits / 100 + 2);
}

// Small scenes where the index's own rules decide: ties, unbounded objects, misses of the
// scene box, empty and loose-only scenes.
TEST(EmbreeIndexCases, TiesMissesAndSceneShapesAnswerAsTheList) {
    REQUIRE_EMBREE();
    const Mat4 atFour = translation(0, 0, -4);
    struct Case {
        const char* what;
        void (*build)(SceneBuilder&, const Mat4&);
        Ray ray;
        bool hit;
        int winner;  // position in scene->objects of the expected hit
        double t;
    };
    const Ray down = rayAlong({0, 0, 0}, {0, 0, -1});
    const Case cases[] = {
        {"exact tie: the lower list position wins",
         [](SceneBuilder& b, const Mat4& m) {
             for (int i = 0; i < 12; ++i) {
                 b.add<Square>(m, Material());
             }
         },
         down, true, 0, 4},
        {"exact tie between a boxed object and a later loose one: the boxed one",
         [](SceneBuilder& b, const Mat4& m) {
             b.add<Sphere>(m, Material());
             b.add<LooseSphere>(m, Material());
         },
         down, true, 0, 3},
        {"exact tie of a loose object and a later boxed one: the loose one",
         [](SceneBuilder& b, const Mat4& m) {
             b.add<LooseSphere>(m, Material());
             b.add<Sphere>(m, Material());
         },
         down, true, 0, 3},
        {"an unbounded object at equal distance beats an earlier bounded one",
         [](SceneBuilder& b, const Mat4& m) {
             b.add<Square>(m, Material());
             b.add<FreeSquare>(m, Material());
         },
         down, true, 1, 4},
        {"a ray missing the scene box",
         [](SceneBuilder& b, const Mat4& m) {
             b.add<Sphere>(m, Material());
             b.add<Cone>(m, Material(), 1.0, 1.0, 0.5, true);
         },
         rayAlong({0, 5, 0}, {0, 0, -1}), false, 0, NoHitDistance},
        {"a ray missing the scene box still hits an unbounded object",
         [](SceneBuilder& b, const Mat4& m) {
             b.add<Sphere>(m, Material());
             b.add<FreeSquare>(translation(0, 5, -2) * scaling(4, 4, 4), Material());
         },
         rayAlong({0, 5, 0}, {0, 0, -1}), true, 1, 2},
        {"an empty scene", [](SceneBuilder&, const Mat4&) {}, down, false, 0, NoHitDistance},
        {"a scene of loose objects only",
         [](SceneBuilder& b, const Mat4& m) {
             b.add<Cone>(m * translation(0, 0, -4), Material(), 1.0, 0.5, 0.0, false);
             b.add<Cone>(m * translation(0, 0, -1), Material(), 2.0, 1.0, 0.2, true);
         },
         down, true, 1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SceneBuilder b;
        c.build(b, atFour);
        auto scene = b.finish();
        prepareNearestHit(*scene, Accel::Embree);
        Intersection withEmbree, withList;
        const bool found = scene->intersect(c.ray, withEmbree, embree);
        ASSERT_EQ(found, c.hit);
        ASSERT_EQ(scene->intersect(c.ray, withList, list), c.hit);
        EXPECT_EQ(withEmbree.t, c.t);
        if (c.hit) {
            EXPECT_EQ(withEmbree.object, scene->objects[c.winner].get());
            expectSameHit(withEmbree, withList, c.what);
        }
    }
}

// Embree takes no ray that starts farther than about 1.8e18 on an axis, and rays start inside
// the scene box: scenes reaching beyond 1e18 are refused, those within it answered.
TEST(EmbreeIndexCases, ScenesReachingBeyond1e18AreRefused) {
    REQUIRE_EMBREE();
    for (const double far : {2e18, 2e30, 1e300}) {
        SCOPED_TRACE(far);
        SceneBuilder b;
        b.add<Sphere>(Mat4::identity(), Material());
        b.add<Sphere>(translation(0, -far, 0), Material());
        auto scene = b.finish();
        try {
            prepareNearestHit(*scene, Accel::Embree);
            ADD_FAILURE() << "accepted";
        } catch (const EmbreeUnavailable& refusal) {
            EXPECT_NE(std::string(refusal.what()).find("1e18"), std::string::npos)
                << refusal.what();
        }
        // The tree still answers.
        Intersection isect;
        EXPECT_TRUE(scene->intersect(rayAlong({0, 0, 5}, {0, 0, -1}), isect, bsp));
    }

    // Just within: a ray starting at the far end finds what the list finds.
    SceneBuilder b;
    b.add<Sphere>(Mat4::identity(), Material());
    b.add<Sphere>(translation(9e17, 0, 0), Material());
    auto scene = b.finish();
    prepareNearestHit(*scene, Accel::Embree);
    for (const Ray& ray : {rayAlong({9e17, 0, 5}, {0, 0, -1}), rayAlong({9e17, 0, 0}, {-1, 0, 0}),
                           rayAlong({9e17 - 10, 0.5, 0}, {1, 0, 0})}) {
        Intersection withEmbree, withList;
        const bool found = scene->intersect(ray, withList, list);
        ASSERT_EQ(scene->intersect(ray, withEmbree, embree), found) << ray.origin;
        if (found) {
            expectSameHit(withEmbree, withList, "far end");
        }
    }
}

// Rays whose numbers Embree refuses (a camera placed at 1e308 sends them) are answered as the
// list answers them, in the list's order, rather than handed to Embree.
TEST(EmbreeIndexCases, RaysEmbreeRefusesAreAnsweredAsTheList) {
    REQUIRE_EMBREE();
    const double nan = std::nan("");
    const double inf = HUGE_VAL;
    SceneBuilder b;
    b.add<Sphere>(Mat4::identity(), Material());
    b.add<Box>(translation(2, 0, 0), Material());
    b.add<Cone>(translation(-2, 0, 0), Material(), 1.0, 1.0, 0.5, true);
    auto scene = b.finish();
    prepareNearestHit(*scene, Accel::Embree);
    const Ray rays[] = {
        Ray({nan, nan, nan}, {0, 0, -1}, RayKind::Visibility),
        Ray({0, 0, 5}, {nan, nan, nan}, RayKind::Visibility),
        Ray({0, 0, 0}, {inf, 0, 0}, RayKind::Visibility),
        Ray({1e308, 0, 0}, {-1, 0, 0}, RayKind::Visibility),
    };
    for (const Ray& ray : rays) {
        SCOPED_TRACE(testing::Message() << ray.origin << " " << ray.direction);
        Intersection withEmbree, withList;
        const bool found = scene->intersect(ray, withList, list);
        ASSERT_EQ(scene->intersect(ray, withEmbree, embree), found);
        if (found) {
            expectSameHit(withEmbree, withList, "refused ray");
        }
    }
}

TEST(EmbreeIndexCases, CountsCountObjectTests) {
    REQUIRE_EMBREE();
    SceneBuilder b;
    b.add<FreeSquare>(translation(0, 0, -50), Material());               // unbounded: every query
    b.add<Cone>(translation(8, 8, 0), Material(), 1.0, 1.0, 0.5, true);  // loose: every query
    b.add<Sphere>(translation(0, 0, 0), Material());
    b.add<Sphere>(translation(0, 6, 0), Material());
    auto scene = b.finish();
    prepareNearestHit(*scene, Accel::Embree);
    struct Case {
        const char* what;
        Ray ray;
        std::uint64_t tests;
    };
    const Case cases[] = {
        {"through one sphere's box", rayAlong({0, 0, 5}, {0, 0, -1}), 3},
        {"inside the scene box, through no object's box", rayAlong({4, 3, 5}, {0, 0, -1}), 2},
        {"missing the scene box", rayAlong({0, 20, 5}, {0, 0, -1}), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TraceCounts counts;
        Intersection isect;
        scene->intersect(c.ray, isect, {.accel = Accel::Embree, .counts = &counts});
        EXPECT_EQ(counts.walk.objectTests, c.tests);
    }
}

// Rays through slivers of boxes far from the origin, next to an edge, where Embree's float ray
// strays from the double ray by more than HitEpsilon: each must still find its box.
TEST(EmbreeIndexCases, RaysThroughFarBoxEdgesFindWhatTheListFinds) {
    REQUIRE_EMBREE();
    struct Block {
        Vec3 centre;
        double size;
    };
    const Block blocks[] = {{{5000, 0, 0}, 2}, {{-5000, 300, 20}, 50}, {{0, 4000, -7000}, 4}};
    SceneBuilder b;
    for (const Block& block : blocks) {
        b.add<Box>(translation(block.centre.x, block.centre.y, block.centre.z) *
                       scaling(block.size, block.size, block.size),
                   Material());
    }
    auto scene = b.finish();
    prepareNearestHit(*scene, Accel::Embree);
    RandomDraws draw(7);
    int hits = 0;
    for (const Block& block : blocks) {
        for (int r = 0; r < 400; ++r) {
            // A point just inside the edge along `axis`, and a ray through it from afar.
            const int axis = r % 3;
            const double half = block.size / 2;
            Vec3 inside;
            for (int k = 0; k < 3; ++k) {
                const double side = draw.unit() < 0.5 ? -1 : 1;
                inside[k] = k == axis ? draw.between(-half, half)
                                      : side * (half - half * 1e-7 * draw.unit());
            }
            const Vec3 direction = normalize(draw.vector(-1, 1));
            const Ray ray(block.centre + inside - direction * draw.between(100, 12000), direction,
                          RayKind::Visibility);
            Intersection withEmbree, withList;
            const bool found = scene->intersect(ray, withList, list);
            ASSERT_EQ(scene->intersect(ray, withEmbree, embree), found)
                << ray.origin << " " << ray.direction;
            if (found) {
                ++hits;
                expectSameHit(withEmbree, withList, "through an edge");
            }
        }
    }
    EXPECT_GT(hits, 1000);
}
