#include "scene/bsp_tree.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <typeinfo>

#include "geometry/box.h"
#include "geometry/cylinder.h"
#include "geometry/sphere.h"
#include "geometry/square.h"
#include "geometry/trimesh.h"
#include "scene/scene_object.h"
#include "scene/transform.h"

namespace {

// Kinds whose every hit lies on their shape, inside their bounds. A cone is not one: when its
// slope is raised to the minimum, its side reaches past its box. Subclasses are not trusted.
bool hitsStayInBounds(const SceneObject& object) {
    const std::type_info& kind = typeid(object);
    return kind == typeid(Sphere) || kind == typeid(Box) || kind == typeid(Square) ||
           kind == typeid(Cylinder) || kind == typeid(TrimeshFace);
}

FloatBox preTestBox(const SceneObject& object) {
    if (!hitsStayInBounds(object)) {
        return FloatBox::everything();
    }
    // The margin dwarfs the rounding of hit points (HitEpsilon, plus a part per billion of the
    // coordinates for scenes far from the origin), so no hit falls outside.
    BoundingBox box = object.bounds;
    for (int k = 0; k < 3; ++k) {
        const double margin =
            HitEpsilon + 1e-9 * std::max(std::abs(box.min[k]), std::abs(box.max[k]));
        box.min[k] -= margin;
        box.max[k] += margin;
        if (std::isnan(box.min[k]) || std::isnan(box.max[k])) {
            return FloatBox::everything();  // nothing can be told from it
        }
    }
    return FloatBox::around(box);
}

// One walk of one ray: the ray's components as arrays (indexed by axis without branches) and
// the ray carried into the space of the transform tested last, which consecutive objects of
// one mesh share.
struct Walk {
    const BspNode* nodes;
    const SceneObject* const* leafObjects;
    const BoxColumns& leafBoxes;
    const LeafIndex& leafIndex;
    const Ray& ray;
    Intersection& isect;
    RaySlabs slabs;
    const Transform* cachedTransform = nullptr;
    ObjectRay cachedRay;

    Walk(const BspTree& tree, const Ray& r, Intersection& result)
        : nodes(tree.nodes.data()),
          leafObjects(tree.leafObjects.data()),
          leafBoxes(tree.leafBoxes),
          leafIndex(tree.leafIndex),
          ray(r),
          isect(result),
          slabs(r) {}

    bool visit(std::uint32_t index, double tmin, double tmax);
    bool visitLeaf(const BspNode& leaf, double tmax);
    template <bool Regular>
    bool visitIndexedLeaf(const BspNode& leaf, double tmax);
    // Tests the object; true when it hit, with the hit in candidate.
    bool test(const SceneObject& object, Intersection& candidate) {
        if (object.transform != cachedTransform) {
            cachedRay = SceneObject::toObjectSpace(*object.transform, ray);
            cachedTransform = object.transform;
        }
        return object.intersectObjectRay(cachedRay, candidate);
    }
};

bool Walk::visitLeaf(const BspNode& leaf, double tmax) {
    // The strictly nearest hit among the leaf's objects; the earlier object keeps a tie.
    // Skipping an object the ray cannot hit leaves the outcome as testing it would.
    bool found = false;
    const std::uint32_t end = leaf.firstObject + leaf.objectCount;
    for (std::uint32_t run = leaf.firstObject; run < end; run += 64) {
        const std::uint32_t count = end - run < 64 ? end - run : 64;
        for (std::uint64_t mask = leafBoxes.mayHit(slabs, run, count); mask != 0;
             mask &= mask - 1) {
            const SceneObject* object = leafObjects[run + std::countr_zero(mask)];
            Intersection candidate;
            if (test(*object, candidate) && isNearer(found, candidate.t, isect.t)) {
                isect = candidate;
                found = true;
            }
        }
    }
    // Accept only hits inside this cell's stretch (a hit beyond it may lose to an object of a
    // later cell); nothing bounds it from below.
    return found && isect.t <= tmax + HitEpsilon;
}

template <bool Regular>
bool Walk::visitIndexedLeaf(const BspNode& leaf, double tmax) {
    // The same answer as visitLeaf: the strictly nearest hit, the earlier entry keeping a tie,
    // accepted up to tmax + HitEpsilon. Every hit of an indexed entry lies inside its box
    // (with a margin far above the rounding of the box test), so an entry or a node whose box
    // the ray enters beyond the best hit so far, or beyond the acceptance limit, cannot change
    // the answer and is skipped.
    const LeafIndex::Leaf& index = leafIndex.leaves[leaf.indexed];
    const double acceptance = tmax + HitEpsilon;
    bool found = false;
    bool unordered = false;  // a NaN distance: order decides, so fall back to the list
    std::uint32_t best = 0;
    auto limit = [&] { return found && isect.t < acceptance ? isect.t : acceptance; };
    // The hierarchy's boxes are all finite.
    auto enters = [this](const FloatBox& box) {
        return Regular ? entryDistanceRegular(slabs, box) : entryDistance(slabs, box);
    };
    auto consider = [&](std::uint32_t position) {
        Intersection candidate;
        if (!test(*leafObjects[position], candidate)) {
            return;
        }
        if (std::isnan(candidate.t)) {
            unordered = true;
        } else if (!found || candidate.t < isect.t || (candidate.t == isect.t && position < best)) {
            isect = candidate;
            found = true;
            best = position;
        }
    };

    // Loose entries: no box to go by.
    const std::uint32_t* slot = leafIndex.slots.data();
    for (std::uint32_t k = 0; k < index.looseCount; ++k) {
        consider(slot[index.firstLoose + k]);
    }

    // The hierarchy, near side first.
    if (index.root != LeafIndex::NoRoot) {
        std::uint32_t stack[64];
        int depth = 0;
        stack[depth++] = index.root;
        while (depth > 0) {
            const LeafIndex::Node& node = leafIndex.nodes[stack[--depth]];
            if (enters(node.box) > limit()) {
                continue;
            }
            if (node.isLeaf()) {
                for (std::uint32_t k = node.index; k < node.index + node.count; ++k) {
                    if (enters(leafBoxes[slot[k]]) <= limit()) {
                        consider(slot[k]);
                    }
                }
                continue;
            }
            const std::uint32_t first =
                static_cast<std::uint32_t>(&node - leafIndex.nodes.data()) + 1;
            const bool firstIsNear = slabs.direction[node.axis] >= 0;
            stack[depth++] = firstIsNear ? node.index : first;
            stack[depth++] = firstIsNear ? first : node.index;
        }
    }
    if (unordered) {
        return visitLeaf(leaf, tmax);
    }
    return found && isect.t <= acceptance;
}

bool Walk::visit(std::uint32_t index, double tmin, double tmax) {
    const BspNode& node = nodes[index];
    if (node.isLeaf()) {
        if (node.indexed == LeafIndex::NoRoot) {
            return visitLeaf(node, tmax);
        }
        return slabs.regular ? visitIndexedLeaf<true>(node, tmax)
                             : visitIndexedLeaf<false>(node, tmax);
    }
    const double s = node.split;
    const double o = slabs.origin[node.axis];
    const double d = slabs.direction[node.axis];

    // Step 1: the near child is the one on the origin's side; an origin on the plane goes
    // where the ray points (left when parallel).
    std::uint32_t nearChild, farChild;
    if (s > o) {
        nearChild = node.left;
        farChild = node.right;
    } else if (s < o) {
        nearChild = node.right;
        farChild = node.left;
    } else {
        return visit(d > 0 ? node.right : node.left, tmin, tmax);
    }

    // Steps 2-4: visit the cells the stretch [tmin, tmax] crosses, nearest first.
    const double tS = distanceToPlane(s, o, d);
    if (tmax < tS || tS < 0) {
        return visit(nearChild, tmin, tmax);
    }
    if (tmin > tS) {
        return visit(farChild, tmin, tmax);
    }
    if (visit(nearChild, tmin, tS)) {
        return true;
    }
    return visit(farChild, tS, tmax);
}

}  // namespace

void BspTree::build(const std::vector<SceneObject*>& input, std::uint16_t depthLimit,
                    std::uint32_t leafObjectLimit, const BoundingBox& cellBounds) {
    nodes.clear();
    leafObjects.clear();
    leafBoxes.clear();
    leafIndex.clear();
    objects = &input;
    maxDepth = depthLimit;
    leafSize = leafObjectLimit;
    bounds = cellBounds;
    // Only objects with a box can enter a cell; their boxes are read many times, so pack them.
    candidates.clear();
    candidateBounds.clear();
    for (const SceneObject* object : input) {
        if (object->hasBoundingBox()) {
            candidates.push_back(object);
            candidateBounds.push_back(object->bounds);
        }
    }
    // Sized up front: the lists of the nodes on the current path must stay where they are.
    scratch.assign(static_cast<std::size_t>(maxDepth) + 1, {});
    buildNode(bounds, 0, 0);
    scratch = {};
    candidates = {};
    candidateBounds = {};
    nodes.shrink_to_fit();
    leafObjects.shrink_to_fit();
    leafBoxes.shrink_to_fit();
    leafIndex.shrink_to_fit();
}

std::uint32_t BspTree::buildNode(const BoundingBox& cell, std::uint16_t axis, std::uint32_t depth) {
    // The node's objects: those of the parent (every candidate at the root) whose boxes touch
    // the cell, in the parent's order.
    std::vector<std::uint32_t>& mine = scratch[depth];
    mine.clear();
    if (depth == 0) {
        for (std::uint32_t i = 0; i < candidates.size(); ++i) {
            if (overlaps(candidateBounds[i], cell)) {
                mine.push_back(i);
            }
        }
    } else {
        for (const std::uint32_t i : scratch[depth - 1]) {
            if (overlaps(candidateBounds[i], cell)) {
                mine.push_back(i);
            }
        }
    }

    const auto index = static_cast<std::uint32_t>(nodes.size());
    BspNode node;
    node.bounds = cell;
    node.axis = axis;
    nodes.push_back(node);

    // A leaf at the depth limit or when few enough objects remain.
    const int a = axis;
    const double extent = cell.max[a] - cell.min[a];
    if (depth >= maxDepth || mine.size() <= leafSize) {
        const auto first = static_cast<std::uint32_t>(leafObjects.size());
        const auto count = static_cast<std::uint32_t>(mine.size());
        nodes[index].firstObject = first;
        nodes[index].objectCount = count;
        for (const std::uint32_t i : mine) {
            leafObjects.push_back(candidates[i]);
            leafBoxes.push_back(preTestBox(*candidates[i]));
        }
        if (count > LeafIndex::MinEntries) {
            nodes[index].indexed = leafIndex.add(leafBoxes, first, count);
        }
        return index;
    }

    // The lower half, built completely, then the upper half.
    const double split = cell.min[a] + 0.5 * extent;
    const auto next = static_cast<std::uint16_t>((axis + 1) % 3);
    BoundingBox leftCell = cell;
    leftCell.max[a] = split;
    const std::uint32_t left = buildNode(leftCell, next, depth + 1);
    BoundingBox rightCell = cell;
    rightCell.min[a] = split;
    rightCell.max[a] = cell.min[a] + extent;
    const std::uint32_t right = buildNode(rightCell, next, depth + 1);

    nodes[index].split = split;
    nodes[index].left = left;
    nodes[index].right = right;
    return index;
}

bool BspTree::traverse(const Ray& ray, Intersection& isect, double tmin, double tmax,
                       std::uint32_t nodeIndex) const {
    if (nodeIndex >= nodes.size()) {
        return false;
    }
    Walk walk(*this, ray, isect);
    return walk.visit(nodeIndex, tmin, tmax);
}

double BspTree::planeDistance(const BspNode& node, const Ray& ray) {
    return distanceToPlane(node.split, ray.origin[node.axis], ray.direction[node.axis]);
}
