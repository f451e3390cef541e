#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "accel/box_columns.h"
#include "accel/leaf_index.h"
#include "math/bounding_box.h"
#include "math/ray.h"
#include "scene/intersection.h"
#include "scene/walk_counts.h"

class SceneObject;

// Distance along a ray to the plane at `split` across one axis, from the ray's origin and
// direction on that axis; -1 when the ray runs parallel to the plane.
inline double distanceToPlane(double split, double origin, double direction) {
    return direction == 0.0 ? -1.0 : (split - origin) / direction;
}

// One cell of the tree. Nodes live in BspTree::nodes, the root at index 0, in build order
// (a node, then its whole left subtree, then its right subtree). Each leaf's objects are a
// run of BspTree::leafObjects; inner nodes drop their lists once their children are built,
// since the walk only reads leaves.
struct BspNode {
    BoundingBox bounds;      // the cell
    double split = 0.0;      // the splitting plane: left's bounds.max[axis]
    std::uint32_t left = 0;  // child indices; 0 (the root's index) means none
    std::uint32_t right = 0;
    std::uint32_t firstObject = 0;  // a leaf's objects: leafObjects[first, first + count)
    std::uint32_t objectCount = 0;
    std::uint32_t indexed = LeafIndex::NoRoot;  // a large leaf's number in BspTree::leafIndex
    std::uint16_t axis = 0;                     // 0 x, 1 y, 2 z: the axis this cell is split along

    bool isLeaf() const { return left == 0; }
};

// What the walk reads of a node, packed: a third of a BspNode's size.
struct WalkNode {
    double split;
    std::uint32_t left, right;  // both 0 for a leaf
    std::uint32_t firstObject, objectCount;
    std::uint32_t indexed;
    std::uint16_t axis;
};

// Axis-aligned BSP over the scene's bounded objects: midpoint splits cycling x, y, z from the
// root; every object goes into each child cell its box touches (within HitEpsilon). Read-only
// after build, so render threads walk it concurrently.
class BspTree {
public:
    // The walks keep the cells still to visit on fixed stacks, at most one per level below the
    // root besides the one in hand, so the depth limit stays below their size.
    static constexpr int WalkStackSize = 64;
    static constexpr std::uint16_t DepthLimitMax = WalkStackSize - 1;

    BoundingBox bounds;                                  // the root cell
    const std::vector<SceneObject*>* objects = nullptr;  // the input list; not owned
    std::uint16_t maxDepth = 0;
    std::uint32_t leafSize = 0;
    std::vector<BspNode> nodes;                   // empty until build
    std::vector<const SceneObject*> leafObjects;  // the leaves' lists, back to back
    // Per leaf entry, a box every hit of the object lies in (its bounds grown by HitEpsilon,
    // or unbounded for kinds whose hits may stray outside their bounds). The walk skips the
    // object when the ray misses it or enters it beyond the best hit so far, which changes no
    // result.
    BoxColumns leafBoxes;
    std::vector<WalkNode> walkNodes;  // nodes, packed for the walk
    // Hierarchies over the entries of the large leaves, searched instead of every entry.
    LeafIndex leafIndex;

    // Replaces any previous tree: the root cell `cellBounds` over `input`, split while a cell
    // holds more than `leafObjectLimit` objects and lies above depth `depthLimit` (at most
    // DepthLimitMax, else std::invalid_argument).
    void build(const std::vector<SceneObject*>& input, std::uint16_t depthLimit,
               std::uint32_t leafObjectLimit, const BoundingBox& cellBounds);

    const BspNode& root() const { return nodes.front(); }
    std::span<const SceneObject* const> objectsOf(const BspNode& node) const {
        return {leafObjects.data() + node.firstObject, node.objectCount};
    }

    // Slab test of the ray against the root cell.
    ClipResult clipRay(const Ray& ray) const { return ::clipRay(bounds, ray); }

    // Nearest hit of the objects met along the ray between tmin and tmax (from clipRay),
    // nearest cell first, starting at nodes[nodeIndex]. True with the hit in isect; on false
    // isect may hold a refused candidate. Allocates nothing except for hits that carry a
    // material of their own. Adds the cells stepped through to `counts` when given.
    bool traverse(const Ray& ray, Intersection& isect, double tmin, double tmax,
                  std::uint32_t nodeIndex = 0, WalkCounts* counts = nullptr) const;

    // Distance along the ray to an inner node's plane; -1 when the ray runs parallel to it.
    static double planeDistance(const BspNode& node, const Ray& ray);

private:
    std::uint32_t buildNode(const BoundingBox& cell, std::uint16_t axis, std::uint32_t depth);
    // While building: the input's bounded objects; per-depth lists of their numbers, reused;
    // the leaves' lists, back to back.
    std::vector<const SceneObject*> candidates;
    std::vector<std::uint32_t> leafCandidates;
    std::vector<std::vector<std::uint32_t>> scratch;
};
