#include "accel/nearest_hit_factory.h"
#include "accel/bsp_tree.h"

#include <atomic>
#include <cmath>
#include <numbers>
#include <random>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "bench/packet_walk.h"
#include "geometry/box.h"
#include "geometry/cone.h"
#include "geometry/cylinder.h"
#include "geometry/sphere.h"
#include "geometry/square.h"
#include "geometry/trimesh.h"
#include "support/random_scenes.h"
#include "support/scene_builder.h"
#include "support/test_support.h"
#include "scene/scene.h"

namespace {

// An object with a given world box that is never hit: enough to check where the tree puts it.
class BoxMarker : public MaterialSceneObject {
public:
    BoxMarker(Scene* s, const BoundingBox& box) : MaterialSceneObject(s, nullptr) { bounds = box; }
    bool intersectLocal(const Ray&, Intersection&) const override { return false; }
    bool hasBoundingBox() const override { return true; }
};

// A sphere that counts its tests, to see which cells a walk visits. It gives up the box
// pre-test, so every visited leaf tests it.
class CountingSphere : public Sphere {
public:
    using Sphere::Sphere;
    mutable std::atomic<int> tests{0};
    bool hitsStayInBounds() const override { return false; }
    bool intersectLocal(const Ray& ray, Intersection& isect) const override {
        ++tests;
        return Sphere::intersectLocal(ray, isect);
    }
};

// Owns marker objects and hands the tree their pointers.
struct Markers {
    Scene scene;
    std::vector<std::unique_ptr<BoxMarker>> owned;
    std::vector<SceneObject*> list;

    SceneObject* add(const BoundingBox& box) {
        owned.push_back(std::make_unique<BoxMarker>(&scene, box));
        list.push_back(owned.back().get());
        return list.back();
    }
};

BoundingBox cube(const Vec3& centre, double half) {
    return {centre - Vec3(half, half, half), centre + Vec3(half, half, half)};
}

const BoundingBox sceneCell({0, 0, 0}, {8, 8, 8});

std::vector<const SceneObject*> leafList(const BspTree& tree, const BspNode& node) {
    auto span = tree.objectsOf(node);
    return {span.begin(), span.end()};
}

Ray rayAlong(const Vec3& origin, const Vec3& direction) {
    return Ray(origin, normalize(direction), RayKind::Visibility);
}

}  // namespace

TEST(BspBuild, FiveObjectsOrFewerMakeOneLeafInListOrder) {
    Markers m;
    for (int i = 0; i < 5; ++i) {
        m.add(cube(Vec3(1 + i, 1, 1), 0.1));
    }
    BspTree tree;
    tree.build(m.list, 13, 5, sceneCell);
    ASSERT_EQ(tree.nodes.size(), 1u);
    EXPECT_TRUE(tree.root().isLeaf());
    EXPECT_EQ(tree.root().bounds, sceneCell);
    EXPECT_EQ(leafList(tree, tree.root()),
              std::vector<const SceneObject*>(m.list.begin(), m.list.end()));
}

TEST(BspBuild, SixObjectsSplitAtMidpointsCyclingXYZ) {
    // Six objects near the low corner: each level splits the cell holding them at its midpoint,
    // along x, y, z, x, ...; the empty upper halves are leaves.
    Markers m;
    for (int i = 0; i < 6; ++i) {
        m.add(cube(Vec3(0.2 + 0.1 * i, 0.5, 0.5), 0.04));
    }
    BspTree tree;
    tree.build(m.list, 13, 5, sceneCell);
    const int expectedAxis[] = {0, 1, 2, 0};
    const double expectedSplit[] = {4, 4, 4, 2};
    const BspNode* node = &tree.root();
    for (int level = 0; level < 4; ++level) {
        SCOPED_TRACE(level);
        ASSERT_FALSE(node->isLeaf());
        EXPECT_EQ(node->axis, expectedAxis[level]);
        EXPECT_EQ(node->split, expectedSplit[level]);
        EXPECT_DOUBLE_EQ(BspTree::planeDistance(*node, rayAlong({0, 0, 0}, {1, 1, 1})),
                         expectedSplit[level] * std::sqrt(3.0));
        const BspNode& left = tree.nodes[node->left];
        const BspNode& right = tree.nodes[node->right];
        EXPECT_EQ(left.bounds.max[node->axis], node->split);
        EXPECT_EQ(right.bounds.min[node->axis], node->split);
        EXPECT_EQ(right.bounds.max[node->axis], node->bounds.max[node->axis]);
        EXPECT_EQ(left.axis, (node->axis + 1) % 3);
        EXPECT_TRUE(right.isLeaf());
        EXPECT_EQ(right.objectCount, 0u);
        node = &left;
    }
}

TEST(BspBuild, ObjectsReachingThePlaneWithinHitEpsilonLandInBothChildren) {
    // Root cell x in [0, 8] splits at 4; depth limit 1 keeps both children leaves.
    Markers m;
    SceneObject* onPlane = m.add({{1, 1, 1}, {4, 2, 2}});
    SceneObject* halfEpsilonShort = m.add({{1, 1, 1}, {4 - 0.5 * HitEpsilon, 2, 2}});
    SceneObject* twoEpsilonsShort = m.add({{1, 1, 1}, {4 - 2 * HitEpsilon, 2, 2}});
    SceneObject* justPast = m.add({{4 + 0.5 * HitEpsilon, 1, 1}, {6, 2, 2}});
    SceneObject* spanning = m.add(sceneCell);
    SceneObject* rightOnly = m.add({{5, 1, 1}, {6, 2, 2}});
    BspTree tree;
    tree.build(m.list, 1, 5, sceneCell);
    ASSERT_EQ(tree.nodes.size(), 3u);
    const BspNode& root = tree.root();
    EXPECT_EQ(leafList(tree, tree.nodes[root.left]),
              (std::vector<const SceneObject*>{onPlane, halfEpsilonShort, twoEpsilonsShort,
                                               justPast, spanning}));
    EXPECT_EQ(leafList(tree, tree.nodes[root.right]),
              (std::vector<const SceneObject*>{onPlane, halfEpsilonShort, justPast, spanning,
                                               rightOnly}));
}

TEST(BspBuild, ASpanningObjectIsInEveryLeafAndSplittingStopsAtFiveOrAtDepth13) {
    Markers m;
    SceneObject* spanning = m.add(sceneCell);
    std::mt19937 random(7);
    std::uniform_real_distribution<double> coordinate(0.5, 7.5);
    for (int i = 0; i < 200; ++i) {
        m.add(cube(Vec3(coordinate(random), coordinate(random), coordinate(random)), 0.05));
    }
    BspTree tree;
    tree.build(m.list, 13, 5, sceneCell);
    // Depth of every node, from the build order (children follow their parent).
    std::vector<int> depth(tree.nodes.size(), 0);
    int leaves = 0;
    for (std::size_t i = 0; i < tree.nodes.size(); ++i) {
        const BspNode& node = tree.nodes[i];
        if (node.isLeaf()) {
            ++leaves;
            EXPECT_TRUE(depth[i] == 13 || node.objectCount <= 5) << "node " << i;
            ASSERT_GE(node.objectCount, 1u);
            EXPECT_EQ(tree.objectsOf(node)[0], spanning);
        } else {
            depth[node.left] = depth[node.right] = depth[i] + 1;
        }
    }
    EXPECT_GT(leaves, 40);
}

TEST(BspBuild, EmptySceneGivesOneEmptyLeafWithAZeroCell) {
    Scene scene;
    scene.initialize();
    prepareNearestHit(scene, Accel::Bsp);
    ASSERT_NE(bspTreeOf(scene), nullptr);
    ASSERT_EQ(bspTreeOf(scene)->nodes.size(), 1u);
    EXPECT_TRUE(bspTreeOf(scene)->root().isLeaf());
    EXPECT_EQ(bspTreeOf(scene)->root().objectCount, 0u);
    EXPECT_EQ(bspTreeOf(scene)->root().bounds, BoundingBox());
    EXPECT_EQ(bspTreeOf(scene)->maxDepth, 13);
    EXPECT_EQ(bspTreeOf(scene)->leafSize, 5u);
    Intersection isect;
    EXPECT_FALSE(scene.intersect(rayAlong({0, 0, 1}, {0, 0, -1}), isect, {}));
}

TEST(BspBuild, CoincidentClusterGivesAFullDepthPath) {
    // Six objects at one spot (away from every splitting plane) and one in each far corner.
    const Vec3 spot(3.1, 3.1, 3.1);
    Markers m;
    for (int i = 0; i < 6; ++i) {
        m.add(cube(spot, 0.01));
    }
    m.add({{0, 0, 0}, {0.001, 0.001, 0.001}});
    m.add({{7.999, 7.999, 7.999}, {8, 8, 8}});
    BspTree tree;
    tree.build(m.list, 13, 5, sceneCell);
    // Down the cells holding the spot: each split leaves the other half a leaf.
    const BspNode* node = &tree.root();
    int levels = 0;
    while (!node->isLeaf()) {
        const BspNode& left = tree.nodes[node->left];
        const bool spotLeft = spot[node->axis] < node->split;
        const BspNode& other = spotLeft ? tree.nodes[node->right] : left;
        EXPECT_TRUE(other.isLeaf()) << "level " << levels;
        EXPECT_LE(other.objectCount, 1u);
        node = spotLeft ? &left : &tree.nodes[node->right];
        ++levels;
    }
    EXPECT_EQ(levels, 13);
    EXPECT_EQ(leafList(tree, *node),
              std::vector<const SceneObject*>(m.list.begin(), m.list.begin() + 6));
}

// Walks on hand-built trees: which cells are visited and which leaf answers.
class BspWalk : public ::testing::Test {
protected:
    SceneBuilder builder;
    std::vector<CountingSphere*> spheres;

    CountingSphere* sphereAt(const Vec3& centre, double radius) {
        auto* s = builder.add<CountingSphere>(
            translation(centre.x, centre.y, centre.z) * scaling(radius, radius, radius),
            Material());
        spheres.push_back(s);
        return s;
    }
    void resetCounts() {
        for (auto* s : spheres) {
            s->tests = 0;
        }
    }
};

TEST_F(BspWalk, RaysParallelToOrStartingOnTheRootPlaneVisitOneSide) {
    // Three spheres on each side of the root plane x = 0.
    std::vector<CountingSphere*> left, right;
    for (int i = 0; i < 3; ++i) {
        left.push_back(sphereAt({-3, 2.0 * i, 0}, 0.5));
        right.push_back(sphereAt({3, 2.0 * i, 0}, 0.5));
    }
    auto scene = builder.finish();
    const BspTree& tree = *bspTreeOf(*scene);
    ASSERT_EQ(tree.root().axis, 0);
    ASSERT_EQ(tree.root().split, 0);

    auto visits = [&](const std::vector<CountingSphere*>& side) {
        int n = 0;
        for (auto* s : side) {
            n += s->tests;
        }
        return n;
    };
    struct Case {
        Vec3 origin, direction;
        bool visitsLeft, visitsRight;
    };
    const Case cases[] = {
        {{-3, -2, 0}, {0, 1, 0}, true, false},   // parallel to the plane, on the left
        {{3, -2, 0}, {0, 1, 0}, false, true},    // parallel, on the right
        {{0, 0, 0}, {1, 0.1, 0}, false, true},   // on the plane, pointing +x
        {{0, 0, 0}, {-1, 0.1, 0}, true, false},  // on the plane, pointing -x
        {{0, -2, 0}, {0, 1, 0}, true, false},    // on the plane and parallel to it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.origin << " " << c.direction);
        resetCounts();
        Intersection isect;
        scene->intersect(rayAlong(c.origin, c.direction), isect, {});
        EXPECT_EQ(visits(left) > 0, c.visitsLeft);
        EXPECT_EQ(visits(right) > 0, c.visitsRight);
    }
}

TEST_F(BspWalk, EmptyNearCellLeavesTheHitToTheFarCell) {
    std::vector<SceneObject*> list;
    for (int i = 0; i < 6; ++i) {
        list.push_back(sphereAt({6, 1.0 + i, 1}, 0.4));
    }
    auto scene = builder.finish();
    BspTree tree;
    tree.build(list, 13, 5, {{0, 0, 0}, {8, 8, 8}});
    ASSERT_EQ(tree.nodes[tree.root().left].objectCount, 0u);
    const Ray ray = rayAlong({-1, 3, 1}, {1, 0, 0});
    const ClipResult clip = tree.clipRay(ray);
    ASSERT_TRUE(clip.hit);
    Intersection isect;
    ASSERT_TRUE(tree.traverse(ray, isect, clip.tMin, clip.tMax));
    EXPECT_EQ(isect.object, list[2]);
    EXPECT_DOUBLE_EQ(isect.t, 6.6);
}

// Two tiny spheres closer than HitEpsilon share every cell, so with leaves of one object the
// tree splits down to the depth limit. At the deepest limit the walks can hold, both walks
// still find the nearer sphere; one level more is refused.
TEST_F(BspWalk, TheDeepestAllowedTreeIsWalkedAndADeeperOneRefused) {
    CountingSphere* nearer = sphereAt({0.3, 0.7, 0.1}, 1e-7);
    sphereAt({0.3, 0.7, 0.1 + 3e-7}, 1e-7);
    auto scene = builder.finish();
    const BoundingBox cell({0, 0, 0}, {1, 1, 1});
    BspTree tree;
    tree.build(scene->boundedObjects, BspTree::DepthLimitMax, 1, cell);
    const Vec3 centre(0.3, 0.7, 0.1);
    int levels = 0;
    for (const BspNode* node = &tree.root(); !node->isLeaf(); ++levels) {
        node = &tree.nodes[centre[node->axis] < node->split ? node->left : node->right];
    }
    ASSERT_EQ(levels, BspTree::DepthLimitMax);
    const Ray ray = rayAlong({0.3, 0.7, -1}, {0, 0, 1});
    const ClipResult clip = tree.clipRay(ray);
    ASSERT_TRUE(clip.hit);
    Intersection alone;
    ASSERT_TRUE(tree.traverse(ray, alone, clip.tMin, clip.tMax));
    EXPECT_EQ(alone.object, nearer);
    Intersection together;
    PacketRay packet{&ray, &together, clip.tMin, clip.tMax};
    traversePacket(tree, &packet, 1);
    ASSERT_TRUE(packet.hit);
    EXPECT_EQ(together.object, nearer);

    EXPECT_THROW(tree.build(scene->boundedObjects, BspTree::DepthLimitMax + 1, 1, cell),
                 std::invalid_argument);
}

TEST_F(BspWalk, NearCellRefusesHitsBeyondItsStretchAndTheFarCellFindsThem) {
    // Root plane x = 0. A wide box straddles it; the ray from the left meets the box only past
    // the plane, where a small sphere that lies wholly right of the plane is nearer still.
    auto* straddler = builder.add<Box>(translation(0, 2.5, 0) * scaling(8, 1, 1), Material());
    CountingSphere* nearer = sphereAt({0.4, 1.75, 0}, 0.15);
    for (int i = 0; i < 4; ++i) {
        sphereAt({-3.5 + i, -4, 0}, 0.3);
    }
    sphereAt({3.7, -4, 0}, 0.3);
    auto scene = builder.finish();
    const BspTree& tree = *bspTreeOf(*scene);
    ASSERT_EQ(tree.root().split, 0);

    const Ray ray = rayAlong({-1.5, 0, 0}, {1, 1, 0});
    const ClipResult clip = tree.clipRay(ray);
    ASSERT_TRUE(clip.hit);
    const double tS = BspTree::planeDistance(tree.root(), ray);
    ASSERT_GT(tS, clip.tMin);
    ASSERT_LT(tS, clip.tMax);

    // The near side alone meets the straddler only beyond tS and refuses it (whether it tests
    // it at all is its own affair: the box starts beyond the stretch).
    Intersection nearOnly;
    EXPECT_FALSE(tree.traverse(ray, nearOnly, clip.tMin, tS, tree.root().left));

    Intersection isect;
    ASSERT_TRUE(scene->intersect(ray, isect, {}));
    EXPECT_EQ(isect.object, nearer);

    // Without the sphere in the way the far side reports the straddler at the same t.
    const Ray above = rayAlong({-1.5, 0.2, 0}, {1, 1, 0});
    Intersection direct, walked;
    ASSERT_TRUE(straddler->intersect(above, direct));
    ASSERT_TRUE(scene->intersect(above, walked, {}));
    EXPECT_EQ(walked.object, straddler);
    EXPECT_EQ(walked.t, direct.t);
}

TEST_F(BspWalk, OriginInsideTheSceneBoxFindsWhatTheListFinds) {
    for (int i = 0; i < 8; ++i) {
        sphereAt({-4.0 + i, 0.3 * i, -1}, 0.45);
    }
    auto scene = builder.finish();
    const Ray ray = rayAlong({0.1, 1.0, -1}, {-1, -0.3, 0});
    ASSERT_LT(bspTreeOf(*scene)->clipRay(ray).tMin, 0);
    Intersection withTree, withList;
    ASSERT_TRUE(scene->intersect(ray, withTree, {}));
    ASSERT_TRUE(scene->intersect(ray, withList, {.accel = Accel::None}));
    EXPECT_EQ(withTree.object, withList.object);
    EXPECT_EQ(withTree.t, withList.t);
}

TEST_F(BspWalk, NearerSphereReplacesABlendedMeshHitInTheSameLeaf) {
    Scene& scene = *builder.scene;
    auto mesh =
        std::make_unique<Trimesh>(&scene, std::make_unique<Material>(), &scene.rootTransform);
    Trimesh& m = *mesh;
    scene.add(std::unique_ptr<SceneObject>(std::move(mesh)));
    for (const Vec3& p : {Vec3(-1, -1, 0), Vec3(1, -1, 0), Vec3(0, 1, 0)}) {
        m.addPoint(p);
        m.addMaterial(std::make_unique<Material>(diffuse(Vec3(1, 0, 0))));
    }
    ASSERT_TRUE(m.addFace(0, 1, 2));
    CountingSphere* sphere = sphereAt({0, 0, 2}, 0.5);
    auto finished = builder.finish();
    ASSERT_TRUE(bspTreeOf(*finished)->root().isLeaf());

    Intersection isect;
    ASSERT_TRUE(finished->intersect(rayAlong({0, 0, 5}, {0, 0, -1}), isect, {}));
    EXPECT_EQ(isect.object, sphere);
    EXPECT_FALSE(isect.hasOwnMaterial());
    EXPECT_EQ(isect.getMaterial(), sphere->getMaterial());
    EXPECT_EQ(isect.u, 0);
    EXPECT_EQ(isect.v, 0);
}

// The strongest check: random scenes of every primitive kind under random transforms (some
// with a fourth row other than (0, 0, 0, 1)), and random rays (outside, inside, on splitting
// planes, axis-parallel), answered alike with the tree and by testing every object.
TEST(BspRandomized, TreeAndListGiveTheSameNearestHit) {
    RandomDraws draw(20240612);
    int hits = 0, ties = 0, rays = 0, indexedLeaves = 0;
    for (int sceneIndex = 0; sceneIndex < 24; ++sceneIndex) {
        auto scene = randomScene(draw);
        // A shallow tree keeps large leaves, which are searched through their hierarchies.
        BspTree shallow;
        shallow.build(scene->boundedObjects, 2, 5, scene->sceneBounds);
        indexedLeaves += static_cast<int>(shallow.leafIndex.leaves.size());

        for (int r = 0; r < 3000; ++r) {
            const Ray ray = randomRay(draw, *scene);
            const Vec3& origin = ray.origin;
            const Vec3& direction = ray.direction;
            Intersection withTree;
            const bool foundWithTree = scene->intersect(ray, withTree, {});
            Intersection withList;
            const bool foundWithList = scene->intersect(ray, withList, {.accel = Accel::None});
            Intersection withShallow;
            const ClipResult clip = shallow.clipRay(ray);
            const bool foundWithShallow =
                clip.hit && shallow.traverse(ray, withShallow, clip.tMin, clip.tMax);
            ++rays;

            const std::string where =
                "scene " + std::to_string(sceneIndex) + " ray " + std::to_string(r);
            ASSERT_EQ(foundWithTree, foundWithList) << where << " " << origin << " " << direction;
            ASSERT_EQ(foundWithShallow, foundWithList)
                << "shallow " << where << " " << origin << " " << direction;
            if (!foundWithList) {
                continue;
            }
            ++hits;
            for (const Intersection* got : {&withTree, &withShallow}) {
                ASSERT_EQ(got->t, withList.t) << where << " " << origin << " " << direction;
                if (got->object != withList.object) {
                    ++ties;  // two objects at exactly the same distance: either may win
                    continue;
                }
                EXPECT_EQ(got->normal, withList.normal);
                EXPECT_EQ(got->u, withList.u);
                EXPECT_EQ(got->v, withList.v);
            }
        }
    }
    // The sample must exercise hits, not only misses.
    EXPECT_GT(hits, rays / 5);
    EXPECT_LT(ties, 2 * (hits / 100 + 1));
    EXPECT_GT(indexedLeaves, 24);
}
