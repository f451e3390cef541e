/*
 * Checks triangle meshes: the hit test of a single face, the building of faces and normals, and
 * how mesh and faces sit in a scene. A mesh is added to the scene first and its faces follow it in
 * the object list, so most tests start from addMesh or addTriangle and then reach a face through
 * faces(). Vertex normals and materials belong to the mesh and are looked up by the face when it
 * is hit, so they may be added after the face. Distances, normals and blend weights are compared
 * with values worked out by hand.
 */
#include "accel/nearest_hit_factory.h"
#include "geometry/trimesh.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scene/texture_map.h"
#include "scene/transform.h"
#include "support/test_support.h"
#include "scene/scene.h"

namespace {

using Points = std::array<Vec3, 3>;

// A point (x, y, 0) here has the weights alpha = 1 - x - y, beta = x and gamma = y, so (0.25,
// 0.25) gives (0.5, 0.25, 0.25). The expected values below rely on this.
const Points unitTriangle = {Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(0, 1, 0)};

// A mesh owned by the scene, as the parser leaves it, so the faces never outlive it.
Trimesh& addMesh(Scene& scene, const std::vector<Vec3>& points,
                 const Transform* transform = nullptr) {
    auto mesh = std::make_unique<Trimesh>(&scene, std::make_unique<Material>(),
                                          transform ? transform : &scene.rootTransform);
    // The reference is taken before the pointer is moved away. It stays valid because the scene
    // takes over the object itself, which does not change its address.
    Trimesh& result = *mesh;
    for (const Vec3& p : points) {
        result.addPoint(p);
    }
    // The mesh joins the scene before it has any face, so it comes ahead of its faces in the
    // object list.
    scene.add(std::unique_ptr<SceneObject>(std::move(mesh)));
    return result;
}

// A mesh with the one face (0, 1, 2) over the three points.
Trimesh& addTriangle(Scene& scene, const Points& points, const Transform* transform = nullptr) {
    Trimesh& mesh = addMesh(scene, {points[0], points[1], points[2]}, transform);
    // A fatal ASSERT would need a function returning void, so a refused face is only recorded as a
    // failure here.
    EXPECT_TRUE(mesh.addFace(0, 1, 2));
    return mesh;
}

Material withDiffuse(const Vec3& colour) {
    Material m;
    m.diffuse.value = colour;
    return m;
}

// Red, green and blue corners: a blended hit's diffuse colour is its weights (alpha, beta,
// gamma).
void addWeightProbes(Trimesh& mesh) {
    // The order matters: the material at index i belongs to the point at index i.
    mesh.addMaterial(std::make_unique<Material>(withDiffuse(Vec3(1, 0, 0))));
    mesh.addMaterial(std::make_unique<Material>(withDiffuse(Vec3(0, 1, 0))));
    mesh.addMaterial(std::make_unique<Material>(withDiffuse(Vec3(0, 0, 1))));
}

// Normalising makes t a distance in object space, whatever length the table gives the direction.
Ray rayAlong(const Vec3& origin, const Vec3& direction) {
    return Ray(origin, normalize(direction), RayKind::Visibility);
}

const double third = 1.0 / 3.0;

}  // namespace

// Hits from both sides, at corners and edges, at the distance tolerance, and on triangles in
// every axis plane (each needs a different projection axis) and a tilted one.
TEST(TrimeshFace, HitsReportDistanceWindingNormalAndWeights) {
    struct Case {
        const char* name;
        Points points;
        Vec3 origin, direction;
        double t;
        Vec3 normal, weights;
    };
    // For y = -3, V1 lies along z and V2 along x, so the hit at x = 0.25, z = 0.5 has beta = 0.5
    // and gamma = 0.25. The tilted triangle lies in x + y + z = 1, which is 1 / sqrt(3) from the
    // origin, and the diagonal meets it at its centre, hence three equal weights.
    const Case cases[] = {
        {"from the front",
         unitTriangle,
         {0.25, 0.25, 1},
         {0, 0, -1},
         1,
         {0, 0, 1},
         {0.5, 0.25, 0.25}},
        {"from the back keeps the normal",
         unitTriangle,
         {0.25, 0.25, -1},
         {0, 0, 1},
         1,
         {0, 0, 1},
         {0.5, 0.25, 0.25}},
        {"corner V0", unitTriangle, {0, 0, 1}, {0, 0, -1}, 1, {0, 0, 1}, {1, 0, 0}},
        {"corner V1", unitTriangle, {1, 0, 1}, {0, 0, -1}, 1, {0, 0, 1}, {0, 1, 0}},
        {"corner V2", unitTriangle, {0, 1, 1}, {0, 0, -1}, 1, {0, 0, 1}, {0, 0, 1}},
        {"edge V0-V1", unitTriangle, {0.5, 0, 1}, {0, 0, -1}, 1, {0, 0, 1}, {0.5, 0.5, 0}},
        {"edge V1-V2", unitTriangle, {0.5, 0.5, 1}, {0, 0, -1}, 1, {0, 0, 1}, {0, 0.5, 0.5}},
        {"distance exactly the tolerance",
         unitTriangle,
         {0.25, 0.25, 0.00001},
         {0, 0, -1},
         0.00001,
         {0, 0, 1},
         {0.5, 0.25, 0.25}},
        {"oblique",
         unitTriangle,
         {0, 0, 1},
         {0.25, 0.25, -1},
         std::sqrt(1.125),
         {0, 0, 1},
         {0.5, 0.25, 0.25}},
        {"plane x = 2",
         {Vec3(2, 0, 0), Vec3(2, 1, 0), Vec3(2, 0, 1)},
         {3, 0.25, 0.25},
         {-1, 0, 0},
         1,
         {1, 0, 0},
         {0.5, 0.25, 0.25}},
        {"plane y = -3",
         {Vec3(0, -3, 0), Vec3(0, -3, 1), Vec3(1, -3, 0)},
         {0.25, -5, 0.5},
         {0, 1, 0},
         2,
         {0, 1, 0},
         {0.25, 0.5, 0.25}},
        {"tilted, equal normal components",
         {Vec3(1, 0, 0), Vec3(0, 1, 0), Vec3(0, 0, 1)},
         {0, 0, 0},
         {1, 1, 1},
         std::sqrt(third),
         normalize(Vec3(1, 1, 1)),
         {third, third, third}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene;
        Trimesh& mesh = addTriangle(scene, c.points);
        // The materials arrive after the face was made, and the hit must still see them.
        addWeightProbes(mesh);
        const TrimeshFace& face = *mesh.faces()[0];
        Intersection isect;
        ASSERT_TRUE(face.intersectLocal(rayAlong(c.origin, c.direction), isect));
        EXPECT_NEAR(isect.t, c.t, 1e-12);
        expectNear(isect.normal, c.normal);
        EXPECT_EQ(isect.object, &face);
        // The blend exists in no mesh or face, so the record has to hold it itself.
        ASSERT_TRUE(isect.hasOwnMaterial());
        expectNear(isect.getMaterial()->diffuse.value, c.weights);
    }
}

TEST(TrimeshFace, MissesOutsideBehindAndAlongThePlane) {
    struct Case {
        const char* name;
        Vec3 origin, direction;
    };
    // At (0.6, 0.6) alpha is 1 - 1.2 = -0.2, and at (1.1, 0) beta is 1.1. The height 0.000005 is
    // half the accepted distance. In the last case the ray falls 0.000009 per unit of x, so it
    // would come down from 0.00001125 after 1.25 units, at x = 0.25.
    const Case cases[] = {
        {"beyond the hypotenuse (alpha = -0.2)", {0.6, 0.6, 1}, {0, 0, -1}},
        {"left of V0-V2 (beta < 0)", {-0.1, 0.25, 1}, {0, 0, -1}},
        {"below V0-V1 (gamma < 0)", {0.25, -0.1, 1}, {0, 0, -1}},
        {"past V1 (beta > 1)", {1.1, 0, 1}, {0, 0, -1}},
        {"triangle behind the origin", {0.25, 0.25, -1}, {0, 0, -1}},
        {"distance below the tolerance", {0.25, 0.25, 0.000005}, {0, 0, -1}},
        {"origin on the triangle", {0.25, 0.25, 0}, {0, 0, -1}},
        {"direction in the plane", {-1, 0.25, 0}, {1, 0, 0}},
        // The line would cross the triangle at (0.25, 0.25, 0), but |D . s| < 0.00001.
        {"direction within the tolerance of the plane", {-1, 0.25, 0.00001125}, {1, 0, -0.000009}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene;
        const Trimesh& mesh = addTriangle(scene, unitTriangle);
        Intersection isect;
        EXPECT_FALSE(mesh.faces()[0]->intersectLocal(rayAlong(c.origin, c.direction), isect));
    }
}

TEST(TrimeshFace, DegenerateTrianglesAreNeverHit) {
    struct Case {
        const char* name;
        std::vector<Vec3> points;
        std::array<int, 3> face;
        Vec3 origin, direction;
    };
    // In these triangles the edges' cross product is zero, so there is no plane to hit. The rays
    // still pass through a corner, along the line or across an edge, where a test without that
    // check could divide by zero or accept the point.
    const Case cases[] = {
        {"collinear", {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}}, {0, 1, 2}, {1, 1, 2}, {0, 0, -1}},
        {"collinear, ray along the line",
         {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}},
         {0, 1, 2},
         {-1, -1, -1},
         {1, 1, 1}},
        {"coincident points", {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}, {0, 1, 2}, {1, 1, 2}, {0, 0, -1}},
        {"repeated index", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 0, 1}, {0.5, 0, 1}, {0, 0, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene;
        Trimesh& mesh = addMesh(scene, c.points);
        // Only the index range decides whether a face is accepted; a triangle without area is
        // stored like any other.
        ASSERT_TRUE(mesh.addFace(c.face[0], c.face[1], c.face[2]));
        Intersection isect;
        EXPECT_FALSE(mesh.faces()[0]->intersectLocal(rayAlong(c.origin, c.direction), isect));
    }
}

// Vertex normals are blended by the weights and normalised, never turned toward the ray.
TEST(TrimeshFace, InterpolatesVertexNormals) {
    struct Case {
        const char* name;
        Points normals;
        Vec3 origin, direction, expected;
    };
    // With these corner normals the blend is (beta, gamma, alpha) before normalising, so swapped
    // weights would show up in the result.
    const Points spread = {Vec3(0, 0, 1), Vec3(1, 0, 0), Vec3(0, 1, 0)};
    // In the last case the hit is exactly at V1, so its normal (0, 3, 4) counts alone and is
    // divided by its length 5.
    const Case cases[] = {
        {"equal weights", spread, {third, third, 1}, {0, 0, -1}, normalize(Vec3(1, 1, 1))},
        {"weights (0.5, 0.25, 0.25)",
         spread,
         {0.25, 0.25, 1},
         {0, 0, -1},
         normalize(Vec3(0.25, 0.25, 0.5))},
        {"from the back", spread, {0.25, 0.25, -1}, {0, 0, 1}, normalize(Vec3(0.25, 0.25, 0.5))},
        {"non-unit normal at a corner",
         {Vec3(0, 0, 1), Vec3(0, 3, 4), Vec3(0, 0, 1)},
         {1, 0, 1},
         {0, 0, -1},
         {0, 0.6, 0.8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene;
        Trimesh& mesh = addTriangle(scene, unitTriangle);
        for (const Vec3& n : c.normals) {
            mesh.addNormal(n);
        }
        Intersection isect;
        ASSERT_TRUE(mesh.faces()[0]->intersectLocal(rayAlong(c.origin, c.direction), isect));
        expectNear(isect.normal, c.expected);
        // The rays start one unit from the plane, and blended normals must not change the
        // distance.
        EXPECT_NEAR(isect.t, 1, 1e-12);
    }
}

// Every channel, index included, is the weighted average of the corners' constants; the
// corners' texture maps are not carried over.
TEST(TrimeshFace, BlendsCornerMaterialsIntoTheRecord) {
    const std::string image = testing::TempDir() + "trimesh_corner.ppm";
    // The temporary stream is destroyed at the end of this statement, which closes the file before
    // getTexture reads it.
    std::ofstream(image) << "P3\n1 1\n255\n255 255 255\n";

    Scene scene;
    Trimesh& mesh = addTriangle(scene, unitTriangle);
    // The values are uneven on purpose: the weighted average is 0.4, while a plain average would
    // be about 0.467.
    const double corner[3] = {0.2, 0.4, 0.8};
    for (double s : corner) {
        auto m = std::make_unique<Material>();
        for (MaterialValue* channel : {&m->emissive, &m->ambient, &m->specular, &m->diffuse,
                                       &m->reflective, &m->transmissive, &m->shininess}) {
            channel->value = Vec3(s, s, s);
        }
        // The index is the same at the three corners, so it must come out as 1.5, which also shows
        // that the weights add up to 1.
        m->index.value = Vec3(1.5, 1.5, 1.5);
        mesh.addMaterial(std::move(m));
    }
    // The map is set on the corner with the largest weight, so it would be the likeliest to leak
    // into the blend.
    mesh.materials[0]->diffuse.map = scene.getTexture(image);

    // A reused record that already owns a material gets the blend assigned into it.
    Intersection isect;
    // The value 9 is far from the expected 0.4, so a channel left over from the earlier material
    // would be noticed.
    isect.setMaterial(withDiffuse(Vec3(9, 9, 9)));
    ASSERT_TRUE(mesh.faces()[0]->intersectLocal(rayAlong({0.25, 0.25, 1}, {0, 0, -1}), isect));

    // Weights (0.5, 0.25, 0.25): 0.1 + 0.1 + 0.2.
    const Material& blended = *isect.getMaterial();
    const Vec3 expected(0.4, 0.4, 0.4);
    for (const MaterialValue* channel :
         {&blended.emissive, &blended.ambient, &blended.specular, &blended.diffuse,
          &blended.reflective, &blended.transmissive, &blended.shininess}) {
        expectNear(channel->value, expected);
        EXPECT_EQ(channel->map, nullptr);
    }
    expectNear(blended.index.value, Vec3(1.5, 1.5, 1.5));
    EXPECT_EQ(blended.index.map, nullptr);
    // The face's own material is untouched.
    EXPECT_EQ(mesh.faces()[0]->getMaterial()->diffuse.value, Vec3(0, 0, 0));
}

TEST(TrimeshFace, WithoutVertexMaterialsTheHitUsesTheFacesMaterial) {
    Scene scene;
    Trimesh& mesh = addTriangle(scene, unitTriangle);
    Intersection isect;
    ASSERT_TRUE(mesh.faces()[0]->intersectLocal(rayAlong({0.25, 0.25, 1}, {0, 0, -1}), isect));
    EXPECT_FALSE(isect.hasOwnMaterial());
    // Addresses are compared: the record refers to the face's material and holds no copy.
    EXPECT_EQ(isect.getMaterial(), mesh.faces()[0]->getMaterial());
}

TEST(TrimeshFace, LocalBoundsAreTheCornersExtremesWithoutMargin) {
    Scene scene;
    Trimesh& skew = addTriangle(scene, {Vec3(1, -2, 3), Vec3(-1, 4, 0), Vec3(2, 0, -5)});
    EXPECT_EQ(skew.faces()[0]->computeLocalBounds(), BoundingBox({-1, -2, -5}, {2, 4, 3}));

    // The flat triangle's box has zero thickness in z, unlike that of the square, which is widened
    // by 0.00001 on both sides.
    Trimesh& flat = addTriangle(scene, unitTriangle);
    EXPECT_EQ(flat.faces()[0]->computeLocalBounds(), BoundingBox({0, 0, 0}, {1, 1, 0}));
}

TEST(Trimesh, AddFaceRefusesIndicesOutOfRange) {
    // The mesh has three points, so 3 is the first index past the end and -1 the last one before
    // the start.
    const std::array<int, 3> cases[] = {{0, 1, 3}, {3, 1, 2}, {0, 3, 1}, {-1, 1, 2}, {0, 1, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c[0] << ", " << c[1] << ", " << c[2]);
        Scene scene;
        Trimesh& mesh = addMesh(scene, {unitTriangle.begin(), unitTriangle.end()});
        EXPECT_FALSE(mesh.addFace(c[0], c[1], c[2]));
        EXPECT_TRUE(mesh.faces().empty());
        // A refused face must leave no trace in the mesh or in the scene.
        EXPECT_EQ(scene.objects.size(), 1u);  // the mesh alone
    }
}

TEST(Trimesh, AddFaceHandsTheSceneABoundedFaceWithACopyOfTheCurrentMaterial) {
    Scene scene;
    const Transform* moved = scene.rootTransform.createChild(translation(1, 2, 3));
    Trimesh& mesh = addMesh(scene, {unitTriangle.begin(), unitTriangle.end()}, moved);
    // The mesh's material is edited between the two faces to show that a face keeps the values
    // from the time it was added.
    mesh.material->diffuse.value = Vec3(0.5, 0, 0);

    ASSERT_TRUE(mesh.addFace(0, 1, 2));
    mesh.material->diffuse.value = Vec3(0, 0.5, 0);
    // The reversed order must survive as given, since the winding decides which way the normal
    // points.
    ASSERT_TRUE(mesh.addFace(2, 1, 0));

    ASSERT_EQ(mesh.faces().size(), 2u);
    ASSERT_EQ(scene.objects.size(), 3u);
    for (int i = 0; i < 2; ++i) {
        const TrimeshFace* face = mesh.faces()[i];
        // The mesh is object 0, so face i is object i + 1.
        EXPECT_EQ(scene.objects[i + 1].get(), face);
        EXPECT_EQ(face->mesh, &mesh);
        EXPECT_EQ(face->scene, &scene);
        EXPECT_EQ(face->transform, moved);
        EXPECT_TRUE(face->hasBoundingBox());
        // These are world bounds: the unit triangle moved by (1, 2, 3). They are ready right after
        // addFace, without scene.initialize().
        EXPECT_EQ(face->bounds, BoundingBox({1, 2, 3}, {2, 3, 3}));
        EXPECT_NE(face->getMaterial(), mesh.material.get());
    }
    EXPECT_EQ(mesh.faces()[0]->getMaterial()->diffuse.value, Vec3(0.5, 0, 0));
    EXPECT_EQ(mesh.faces()[1]->getMaterial()->diffuse.value, Vec3(0, 0.5, 0));
    EXPECT_EQ(mesh.faces()[1]->indices[0], 2);
    EXPECT_EQ(mesh.faces()[1]->indices[2], 0);
}

// Faces share one copy of the mesh material while it stays the same, yet each reads the
// material as it was when the face was made, as with a copy per face.
TEST(Trimesh, FacesReadTheMaterialOfTheirMakingWithoutACopyEach) {
    Scene scene;
    const TextureMap* map = reinterpret_cast<const TextureMap*>(&scene);  // compared only
    Trimesh& mesh = addMesh(scene, {unitTriangle.begin(), unitTriangle.end()});
    mesh.material->diffuse.value = Vec3(0.5, 0, 0);
    ASSERT_TRUE(mesh.addFace(0, 1, 2));
    // Nothing changed since the previous face, so this one shares its material.
    ASSERT_TRUE(mesh.addFace(0, 2, 1));
    // Changes of every kind after a face: an edit in place, a new material, a map, a sign.
    mesh.material->diffuse.value = Vec3(0, 0.5, 0);
    ASSERT_TRUE(mesh.addFace(0, 1, 2));
    // The address is new but the contents are equal, so face 3 must still share with face 2:
    // sharing goes by value.
    mesh.setMaterial(std::make_unique<Material>(*mesh.material));  // same values
    ASSERT_TRUE(mesh.addFace(0, 1, 2));
    mesh.material->index.map = map;
    ASSERT_TRUE(mesh.addFace(0, 1, 2));
    // Since -0.0 == 0.0 holds, an ordinary comparison would miss this change and let face 5 share
    // the copy of face 4.
    mesh.material->emissive.value = Vec3(-0.0, 0, 0);
    ASSERT_TRUE(mesh.addFace(0, 1, 2));
    // No face follows this edit, so the value 9 must not turn up in any of them.
    mesh.material->diffuse.value = Vec3(9, 9, 9);  // after the last face

    const auto material = [&](int i) { return mesh.faces()[i]->getMaterial(); };
    EXPECT_EQ(material(0), material(1));
    EXPECT_EQ(material(0)->diffuse.value, Vec3(0.5, 0, 0));
    EXPECT_NE(material(2), material(0));
    EXPECT_EQ(material(2)->diffuse.value, Vec3(0, 0.5, 0));
    EXPECT_EQ(material(3), material(2));
    EXPECT_NE(material(4), material(3));
    EXPECT_EQ(material(4)->index.map, map);
    EXPECT_EQ(material(3)->index.map, nullptr);
    EXPECT_NE(material(5), material(4));
    EXPECT_TRUE(std::signbit(material(5)->emissive.value.x));
    EXPECT_FALSE(std::signbit(material(4)->emissive.value.x));
    for (int i = 0; i < 6; ++i) {
        EXPECT_NE(material(i), mesh.material.get());
        EXPECT_NE(material(i)->diffuse.value, Vec3(9, 9, 9));
    }

    // A face given a material of its own changes alone; the others keep the shared one.
    auto own = std::make_unique<Material>();
    // The address is kept because the pointer is empty after the move.
    const Material* ownAddress = own.get();
    mesh.faces()[0]->setMaterial(std::move(own));
    EXPECT_EQ(material(0), ownAddress);
    EXPECT_EQ(material(1)->diffuse.value, Vec3(0.5, 0, 0));
    // Null is stored as given: the face then reports no material and does not fall back to the
    // shared one.
    mesh.faces()[1]->setMaterial(nullptr);
    EXPECT_EQ(material(1), nullptr);

    // A hit on a face without vertex materials shades with the face's material.
    Intersection isect;
    // Object 0 is the mesh, so object 3 is face 2.
    ASSERT_TRUE(scene.objects[3]->intersect(rayAlong({0.25, 0.25, 1}, {0, 0, -1}), isect));
    EXPECT_EQ(isect.getMaterial(), material(2));
}

TEST(Trimesh, ReservedFacesFillOneBlockAndKeepTheObjectOrder) {
    Scene scene;
    scene.add(std::make_unique<Trimesh>(&scene, std::make_unique<Material>(),
                                        &scene.rootTransform));  // an object before the faces
    Trimesh& mesh = addMesh(scene, {unitTriangle.begin(), unitTriangle.end()});
    mesh.reserveFaces(1000);
    // Read after the reservation: two meshes plus 1000 faces need room for 1002 objects. If the
    // capacity is unchanged at the end, the list was not reallocated while the faces were added.
    const std::size_t capacity = scene.objects.capacity();
    EXPECT_GE(capacity, 1002u);
    for (int i = 0; i < 1000; ++i) {
        // The corners rotate through (0, 1, 2), (1, 2, 0) and (2, 0, 1), so the indices stay valid
        // and distinct.
        ASSERT_TRUE(mesh.addFace(i % 3, (i + 1) % 3, (i + 2) % 3));
    }
    EXPECT_EQ(scene.objects.capacity(), capacity);
    ASSERT_EQ(scene.objects.size(), 1002u);
    for (int i = 0; i < 1000; ++i) {
        // The extra mesh and this one take the first two places, hence the offset of 2.
        EXPECT_EQ(scene.objects[i + 2].get(), mesh.faces()[i]);
    }
    // Placed back to back: the faces made after a reservation take one stretch of memory.
    const auto* first = reinterpret_cast<const char*>(mesh.faces().front());
    const auto* last = reinterpret_cast<const char*>(mesh.faces().back());
    // From the first to the last of 1000 faces there are 999 steps of one face each.
    EXPECT_EQ(last - first, static_cast<std::ptrdiff_t>(999 * sizeof(TrimeshFace)));
}

// The mesh finds its faces as one run of the scene's object list, so a face after another
// object would be lost: adding it is refused as a programming error.
TEST(Trimesh, FacesMustFollowOneAnotherInTheScene) {
    Scene scene;
    Trimesh& mesh = addMesh(scene, {unitTriangle.begin(), unitTriangle.end()});
    ASSERT_TRUE(mesh.addFace(0, 1, 2));
    scene.add(
        std::make_unique<Trimesh>(&scene, std::make_unique<Material>(), &scene.rootTransform));
    // The second mesh now ends the list, so a new face would no longer be next to the first one.
    EXPECT_THROW(mesh.addFace(0, 2, 1), std::logic_error);
    EXPECT_EQ(mesh.faces().size(), 1u);
    // The two meshes and the one accepted face: the refused face was not added before the
    // exception.
    EXPECT_EQ(scene.objects.size(), 3u);
}

TEST(Trimesh, CheckConsistencyReportsTheFirstFailedCount) {
    struct Case {
        int normals, materials;
        std::optional<std::string> expected;
    };
    const std::string badMaterials = "Bad Trimesh: Wrong number of materials.";
    const std::string badNormals = "Bad Trimesh: Wrong number of normals.";
    // The mesh has three points, so a count of 0 or 3 is consistent for either list. With {2, 2}
    // both are wrong and the materials are reported, which shows that they are checked first.
    const Case cases[] = {
        {2, 2, badMaterials}, {0, 4, badMaterials}, {2, 3, badNormals},   {4, 0, badNormals},
        {0, 0, std::nullopt}, {3, 3, std::nullopt}, {0, 3, std::nullopt}, {3, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.normals << " normals, " << c.materials << " materials");
        Scene scene;
        Trimesh& mesh = addMesh(scene, {unitTriangle.begin(), unitTriangle.end()});
        for (int i = 0; i < c.normals; ++i) {
            mesh.addNormal(Vec3(0, 0, 1));
        }
        for (int i = 0; i < c.materials; ++i) {
            mesh.addMaterial(std::make_unique<Material>());
        }
        EXPECT_EQ(mesh.checkConsistency(), c.expected);
    }
}

// Two faces meeting at a right angle along V0-V1, plus a zero-area face and an unused point.
TEST(Trimesh, GenerateNormalsAveragesUnitFaceNormalsPerVertex) {
    Scene scene;
    Trimesh& mesh =
        addMesh(scene, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {2, 0, 0}, {7, 7, 7}});
    ASSERT_TRUE(mesh.addFace(0, 1, 2));  // normal (0, 0, 1)
    ASSERT_TRUE(mesh.addFace(0, 3, 1));  // normal (0, 1, 0)
    // Points 0 and 1 belong to this face too, so counting it would divide their sums by 3 instead
    // of 2.
    ASSERT_TRUE(mesh.addFace(0, 1, 4));  // collinear: contributes nothing
    mesh.generateNormals();

    ASSERT_EQ(mesh.normals.size(), 6u);
    // The sum (0, 1, 1) is divided by the two faces that count. The result is an average and is
    // not normalised again, so its length is sqrt(0.5).
    expectNear(mesh.normals[0], {0, 0.5, 0.5});
    expectNear(mesh.normals[1], {0, 0.5, 0.5});
    EXPECT_NEAR(mesh.normals[0].length(), std::sqrt(0.5), 1e-12);
    expectNear(mesh.normals[2], {0, 0, 1});
    expectNear(mesh.normals[3], {0, 1, 0});
    // Neither point 4, used only by the collinear face, nor the unused point 5 has a face to
    // count. They must stay zero rather than become NaN from a division by zero.
    EXPECT_EQ(mesh.normals[4], Vec3(0, 0, 0));
    EXPECT_EQ(mesh.normals[5], Vec3(0, 0, 0));
}

// Normals read from the file join the sum but not the count; unused points keep theirs.
TEST(Trimesh, GenerateNormalsBuildsOnListedNormals) {
    Scene scene;
    Trimesh& mesh = addMesh(scene, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 5, 5}});
    mesh.addNormal({0, 0, 1});
    mesh.addNormal({1, 0, 0});
    mesh.addNormal({0, 0, 0});
    mesh.addNormal({5, 5, 5});
    ASSERT_TRUE(mesh.addFace(0, 1, 2));
    mesh.generateNormals();

    // The listed (0, 0, 1) plus the face's (0, 0, 1) is divided by one face, not by two
    // contributions, so the result is longer than 1.
    EXPECT_EQ(mesh.normals[0], Vec3(0, 0, 2));
    EXPECT_EQ(mesh.normals[1], Vec3(1, 0, 1));
    EXPECT_EQ(mesh.normals[2], Vec3(0, 0, 1));
    EXPECT_EQ(mesh.normals[3], Vec3(5, 5, 5));
}

TEST(Trimesh, TheMeshItselfIsNeverHitNorBounded) {
    Scene scene;
    Trimesh& mesh = addTriangle(scene, unitTriangle);
    const Ray ray = rayAlong({0.25, 0.25, 1}, {0, 0, -1});
    Intersection isect;
    // The ray goes through the mesh's triangle, yet the mesh reports nothing: hits come from the
    // faces, which are scene objects of their own.
    EXPECT_FALSE(mesh.intersect(ray, isect));
    EXPECT_FALSE(mesh.hasBoundingBox());

    scene.initialize();
    // The scene is initialised first and then prepared for nearest-hit queries; the object lists
    // and scene.intersect are checked only after both steps.
    prepareNearestHit(scene, Accel::Bsp);
    EXPECT_EQ(scene.unboundedObjects, std::vector<SceneObject*>{&mesh});
    EXPECT_EQ(scene.boundedObjects, std::vector<SceneObject*>{mesh.faces()[0]});
    ASSERT_TRUE(scene.intersect(ray, isect, {}));
    EXPECT_EQ(isect.object, mesh.faces()[0]);
}

// The world-space test takes the ray into the mesh's space and brings t and the normal back.
TEST(TrimeshFace, WorldSpaceHitsUnderScaling) {
    struct Case {
        const char* name;
        Mat4 scale;
        Points points;
        Vec3 origin, direction;  // world direction, not normalised
        double t;
        Vec3 normal;
    };
    // Scaled by 2, the point (1.5, 0.4) is (0.75, 0.2) in the mesh's space, where the weights
    // leave alpha = 0.05, just inside. For the non-uniform case the world plane is 2x + 2y + z =
    // 2, and the direction (1/3, 1/3, 2/3) reaches it at t = 1.
    const Case cases[] = {
        {"uniform scale 2",
         scaling(2, 2, 2),
         unitTriangle,
         {0.25, 0.25, 10},
         {0, 0, -1},
         10,
         {0, 0, 1}},
        // Outside the unscaled triangle, inside the scaled one.
        {"point only the scaled triangle covers",
         scaling(2, 2, 2),
         unitTriangle,
         {1.5, 0.4, 10},
         {0, 0, -1},
         10,
         {0, 0, 1}},
        {"doubled direction halves t",
         scaling(2, 2, 2),
         unitTriangle,
         {0.25, 0.25, 10},
         {0, 0, -2},
         5,
         {0, 0, 1}},
        // The world triangle (1,0,0), (0,1,0), (0,0,2) has the normal (2, 2, 1) / 3.
        {"non-uniform scale",
         scaling(1, 1, 2),
         {Vec3(1, 0, 0), Vec3(0, 1, 0), Vec3(0, 0, 1)},
         {0, 0, 0},
         {third, third, 2 * third},
         1,
         {2.0 / 3, 2.0 / 3, third}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene;
        Trimesh& mesh = addTriangle(scene, c.points, scene.rootTransform.createChild(c.scale));
        Intersection isect;
        // The ray is built directly because rayAlong would normalise the direction, and t is
        // measured in units of the direction as given.
        ASSERT_TRUE(
            mesh.faces()[0]->intersect(Ray(c.origin, c.direction, RayKind::Visibility), isect));
        EXPECT_NEAR(isect.t, c.t, 1e-12);
        expectNear(isect.normal, c.normal);
    }
}
