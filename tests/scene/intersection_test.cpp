#include "scene/intersection.h"

#include <gtest/gtest.h>

#include "scene/scene_object.h"

namespace {

// An object that is never hit, holding a material for getMaterial().
class PlainObject : public MaterialSceneObject {
public:
    PlainObject() : MaterialSceneObject(nullptr, std::make_unique<Material>()) {}
    bool intersectLocal(const Ray&, Intersection&) const override { return false; }
};

Material diffuseMaterial(double r) {
    Material m;
    m.diffuse.value = Vec3(r, 0, 0);
    return m;
}

}  // namespace

TEST(Intersection, WithoutOwnMaterialUsesTheObjectsMaterialItself) {
    PlainObject object;
    Intersection isect;
    isect.object = &object;
    EXPECT_EQ(isect.getMaterial(), object.material.get());
}

TEST(Intersection, CopyGivesAnIndependentMaterial) {
    Intersection source;
    source.setMaterial(diffuseMaterial(0.5));
    Intersection copy(source);
    ASSERT_TRUE(copy.hasOwnMaterial());
    EXPECT_NE(copy.getMaterial(), source.getMaterial());

    copy.setMaterial(diffuseMaterial(0.25));
    EXPECT_EQ(source.getMaterial()->diffuse.value.x, 0.5);
    EXPECT_EQ(copy.getMaterial()->diffuse.value.x, 0.25);
}

TEST(Intersection, AssignmentFollowsTheSourcesMaterial) {
    PlainObject object;
    Intersection withMaterial;
    withMaterial.setMaterial(diffuseMaterial(0.5));
    Intersection without;
    without.object = &object;
    without.t = 3;

    // Both own one: the contents are assigned into the target's existing material.
    Intersection target;
    target.setMaterial(diffuseMaterial(0.1));
    const Material* kept = target.getMaterial();
    target = withMaterial;
    EXPECT_EQ(target.getMaterial(), kept);
    EXPECT_EQ(target.getMaterial()->diffuse.value.x, 0.5);

    // The source has none: the target's material is freed.
    target = without;
    EXPECT_FALSE(target.hasOwnMaterial());
    EXPECT_EQ(target.getMaterial(), object.material.get());
    EXPECT_EQ(target.t, 3);

    // Only the source has one: a copy is allocated.
    target = withMaterial;
    EXPECT_TRUE(target.hasOwnMaterial());
    EXPECT_NE(target.getMaterial(), withMaterial.getMaterial());

    // Self-assignment keeps the material intact.
    Intersection& alias = target;
    target = alias;
    EXPECT_EQ(target.getMaterial()->diffuse.value.x, 0.5);
}

TEST(Intersection, FreshRecord) {
    Intersection isect;
    EXPECT_EQ(isect.object, nullptr);
    EXPECT_EQ(isect.t, 0.0);
    EXPECT_EQ(isect.normal, Vec3(0, 0, 0));
    EXPECT_EQ(isect.u, 0.0);
    EXPECT_EQ(isect.v, 0.0);
    EXPECT_FALSE(isect.hasOwnMaterial());
}
