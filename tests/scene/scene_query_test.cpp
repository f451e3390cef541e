#include <gtest/gtest.h>

#include "geometry/sphere.h"
#include "geometry/square.h"
#include "geometry/trimesh.h"
#include "scene/scene.h"
#include "support/scene_builder.h"
#include "support/test_support.h"

TEST(SceneQuery, MissGivesNoHitDistance) {
    ScopedTestUI ui;
    SceneBuilder b;
    b.add<Sphere>(translation(0, 0, -5), Material());
    auto scene = b.finish();
    Intersection isect;
    isect.t = 3;
    EXPECT_FALSE(scene->intersect(Ray({0, 0, 0}, {0, 0, 1}, RayKind::Visibility), isect));
    EXPECT_EQ(isect.t, NoHitDistance);
}

TEST(SceneQuery, NearestWinsAndTiesKeepTheEarlierObject) {
    ScopedTestUI ui;
    ui.ui.useBsp = false;
    SceneBuilder b;
    Sphere* far = b.add<Sphere>(translation(0, 0, -10), Material());
    Square* first = b.add<Square>(translation(0, 0, -4), Material());
    b.add<Square>(translation(0, 0, -4), Material());  // same distance, later in the list
    auto scene = b.finish();
    Intersection isect;
    ASSERT_TRUE(scene->intersect(Ray({0, 0, 0}, {0, 0, -1}, RayKind::Visibility), isect));
    EXPECT_EQ(isect.object, first);
    EXPECT_DOUBLE_EQ(isect.t, 4);
    EXPECT_NE(isect.object, far);
}

TEST(SceneQuery, InitializeSplitsObjectsAndBoundsTheBoundedOnes) {
    ScopedTestUI ui;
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

TEST(SceneQuery, RayLogOnlyOutsideRenders) {
    ScopedTestUI ui;
    SceneBuilder b;
    b.add<Sphere>(translation(0, 0, -5), Material());
    auto scene = b.finish();
    Intersection isect;
    const Ray hit({0, 0, 0}, {0, 0, -1}, RayKind::Visibility);
    const Ray miss({0, 0, 0}, {0, 0, 1}, RayKind::Visibility);
    scene->intersect(hit, isect);
    scene->intersect(miss, isect);
    ASSERT_EQ(scene->rayLog.size(), 2u);
    EXPECT_DOUBLE_EQ(scene->rayLog[0].second.t, 4);
    EXPECT_EQ(scene->rayLog[1].second.t, NoHitDistance);

    ui.ui.rendering = true;
    scene->intersect(hit, isect);
    EXPECT_EQ(scene->rayLog.size(), 2u);
}

TEST(SceneQuery, SharedTextureCacheAndFailedLoadsCacheNothing) {
    Scene scene;
    EXPECT_THROW(scene.getTexture("no/such/file.png"), TextureMapException);
    EXPECT_EQ(scene.textureCache.size(), 0u);
}
