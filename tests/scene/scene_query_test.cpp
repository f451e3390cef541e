#include <cstdint>

#include <gtest/gtest.h>

#include "geometry/sphere.h"
#include "geometry/square.h"
#include "geometry/trimesh.h"
#include "scene/trace_counts.h"
#include "support/scene_builder.h"
#include "support/test_support.h"
#include "scene/scene.h"

TEST(SceneQuery, MissGivesNoHitDistance) {
    SceneBuilder b;
    b.add<Sphere>(translation(0, 0, -5), Material());
    auto scene = b.finish();
    Intersection isect;
    isect.t = 3;
    EXPECT_FALSE(scene->intersect(Ray({0, 0, 0}, {0, 0, 1}, RayKind::Visibility), isect, {}));
    EXPECT_EQ(isect.t, NoHitDistance);
}

TEST(SceneQuery, NearestWinsAndTiesKeepTheEarlierObject) {
    SceneBuilder b;
    Sphere* far = b.add<Sphere>(translation(0, 0, -10), Material());
    Square* first = b.add<Square>(translation(0, 0, -4), Material());
    b.add<Square>(translation(0, 0, -4), Material());  // same distance, later in the list
    auto scene = b.finish();
    Intersection isect;
    const QueryContext list{.accel = Accel::None};
    ASSERT_TRUE(scene->intersect(Ray({0, 0, 0}, {0, 0, -1}, RayKind::Visibility), isect, list));
    EXPECT_EQ(isect.object, first);
    EXPECT_DOUBLE_EQ(isect.t, 4);
    EXPECT_NE(isect.object, far);
}

TEST(SceneQuery, InitializeSplitsObjectsAndBoundsTheBoundedOnes) {
    SceneBuilder b;
    b.add<Sphere>(translation(1, 0, 0), Material());
    b.add<Sphere>(translation(-3, 0, 0), Material());
    Trimesh* mesh = b.add<Trimesh>(Mat4::identity(), Material(), nullptr);
    auto scene = b.finish();
    ASSERT_EQ(scene->unboundedObjects.size(), 1u);
    EXPECT_EQ(scene->unboundedObjects[0], mesh);
    EXPECT_EQ(scene->boundedObjects.size(), 2u);
    EXPECT_EQ(scene->sceneBounds, BoundingBox(Vec3(-4, -1, -1), Vec3(2, 1, 1)));
}

TEST(SceneQuery, RayLogOnlyWhenTheContextRecords) {
    SceneBuilder b;
    b.add<Sphere>(translation(0, 0, -5), Material());
    auto scene = b.finish();
    Intersection isect;
    const Ray hit({0, 0, 0}, {0, 0, -1}, RayKind::Visibility);
    const Ray miss({0, 0, 0}, {0, 0, 1}, RayKind::Visibility);
    scene->intersect(hit, isect, recordingQueries());
    scene->intersect(miss, isect, recordingQueries());
    ASSERT_EQ(scene->rayLog.size(), 2u);
    EXPECT_DOUBLE_EQ(scene->rayLog[0].second.t, 4);
    EXPECT_EQ(scene->rayLog[1].second.t, NoHitDistance);

    scene->intersect(hit, isect, QueryContext{});
    EXPECT_EQ(scene->rayLog.size(), 2u);
}

TEST(SceneQuery, SharedTextureCacheAndFailedLoadsCacheNothing) {
    Scene scene;
    EXPECT_THROW(scene.getTexture("no/such/file.png"), TextureMapException);
    EXPECT_EQ(scene.textureCache.size(), 0u);
}

// Six unit spheres in a row along x, centres ±1.5, ±3.5, ±5.5: more than a leaf holds, so the
// root splits once at x = 0 into two leaves of three, none of them straddling the plane. The
// counts of each query follow by hand from that tree.
TEST(SceneQuery, CountsTheTreesWorkRayByRay) {
    SceneBuilder b;
    for (double x : {-5.5, -3.5, -1.5, 1.5, 3.5, 5.5}) {
        b.add<Sphere>(translation(x, 0, 0), Material());
    }
    auto scene = b.finish();
    struct Case {
        const char* what;
        Vec3 origin, direction;
        bool hit;
        std::uint64_t innerSteps, leafVisits, objectTests;
    };
    const Case cases[] = {
        // A leaf tests its spheres in list order (left to right) and skips a box that starts
        // beyond the best hit so far. Along the row the first hit stops the rest; backwards
        // each sphere is nearer than the last, so all three are tested.
        {"along the row", {-10, 0, 0}, {1, 0, 0}, true, 1, 1, 1},
        {"along it backwards", {10, 0, 0}, {-1, 0, 0}, true, 1, 1, 3},
        // Through every box, past every sphere (0.9² + 0.9² > 1): both leaves, six tests.
        {"between the spheres", {-10, 0.9, 0.9}, {1, 0, 0}, false, 1, 2, 6},
        {"down onto one", {1.5, 5, 0}, {0, -1, 0}, true, 1, 1, 1},
        {"outside the tree", {0, 5, 0}, {1, 0, 0}, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (bool bsp : {true, false}) {
            TraceCounts counts;
            const QueryContext counting{.accel = bsp ? Accel::Bsp : Accel::None, .counts = &counts};
            Intersection isect;
            const bool hit =
                scene->intersect(Ray(c.origin, c.direction, RayKind::Reflection), isect, counting);
            EXPECT_EQ(hit, c.hit);
            EXPECT_EQ(counts.reflectedRays, 1u);
            EXPECT_EQ(counts.hits, c.hit ? 1u : 0u);
            EXPECT_EQ(counts.walk.innerSteps, bsp ? c.innerSteps : 0u);
            EXPECT_EQ(counts.walk.leafVisits, bsp ? c.leafVisits : 0u);
            // Without the tree every query tests every object.
            EXPECT_EQ(counts.walk.objectTests, bsp ? c.objectTests : 6u);
        }
    }
}
