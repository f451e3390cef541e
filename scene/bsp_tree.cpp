#include "scene/bsp_tree.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "scene/ray_slabs.h"
#include "scene/scene_object.h"
#include "scene/transform.h"

namespace {

FloatBox preTestBox(const SceneObject& object) {
    if (!object.hitsStayInBounds()) {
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

// Results of the objects already tested during one walk. An object that spans several cells is
// met again in each, and its test gives the same answer every time, so the answer is kept.
// Hits that carry a material of their own are not kept (copying them would allocate).
class TestedObjects {
public:
    // Plain fields, so that a walk does not clear every slot when it starts.
    struct Entry {
        bool hit;
        double t;
        double normal[3];
        double u, v;
    };

    // The kept answer for the object, or null.
    const Entry* find(const SceneObject* object) const {
        const int slot = slotOf(object);
        return keys[slot] == object ? &entries[slot] : nullptr;
    }
    void keep(const SceneObject* object, bool hit, const Intersection& result) {
        if (hit && result.hasOwnMaterial()) {
            return;
        }
        const int slot = slotOf(object);
        keys[slot] = object;
        entries[slot].hit = hit;
        if (hit) {
            entries[slot].t = result.t;
            entries[slot].normal[0] = result.normal.x;
            entries[slot].normal[1] = result.normal.y;
            entries[slot].normal[2] = result.normal.z;
            entries[slot].u = result.u;
            entries[slot].v = result.v;
        }
    }

private:
    static constexpr int Slots = 16;
    static int slotOf(const SceneObject* object) {
        return static_cast<int>((reinterpret_cast<std::uintptr_t>(object) >> 4) & (Slots - 1));
    }
    const SceneObject* keys[Slots] = {};
    Entry entries[Slots];  // meaningful where keys is set
};

// One walk of one ray: the ray prepared for box tests, the ray carried into the space of the
// transform tested last (which consecutive objects of one mesh share), and the objects tested.
class Walk {
public:
    Walk(const BspTree& tree, const Ray& r, Intersection& result)
        : nodes(tree.walkNodes.data()),
          leafObjects(tree.leafObjects.data()),
          leafBoxes(tree.leafBoxes),
          leafIndex(tree.leafIndex),
          ray(r),
          isect(result),
          slabs(r) {}

    bool run(std::uint32_t root, double tmin, double tmax) {
        return slabs.regular ? visit<true>(root, tmin, tmax) : visit<false>(root, tmin, tmax);
    }

private:
    template <bool Regular>
    static double enters(const RaySlabs& slabs, const FloatBox& box) {
        return Regular ? entryDistanceRegular(slabs, box) : entryDistance(slabs, box);
    }

    template <bool Regular>
    bool visit(std::uint32_t root, double tmin, double tmax);
    bool visitLeaf(const WalkNode& leaf, double tmax);
    template <bool Regular>
    bool visitIndexedLeaf(const WalkNode& leaf, double tmax);
    bool visitLeafInOrder(const WalkNode& leaf, double tmax);

    // Tests the object into a fresh record; true when it hit. Notes a NaN distance, which
    // makes the order of candidates matter.
    bool test(const SceneObject& object, Intersection& candidate) {
        if (const TestedObjects::Entry* kept = tested.find(&object)) {
            if (!kept->hit) {
                return false;
            }
            candidate.object = &object;
            candidate.t = kept->t;
            candidate.normal = Vec3(kept->normal[0], kept->normal[1], kept->normal[2]);
            candidate.u = kept->u;
            candidate.v = kept->v;
            return true;
        }
        if (object.transform != cachedTransform) {
            cachedRay = SceneObject::toObjectSpace(*object.transform, ray);
            cachedTransform = object.transform;
        }
        const bool hit = object.intersectObjectRay(cachedRay, candidate);
        unordered = unordered || (hit && std::isnan(candidate.t));
        tested.keep(&object, hit, candidate);
        return hit;
    }

    const WalkNode* nodes;
    const SceneObject* const* leafObjects;
    const BoxColumns& leafBoxes;
    const LeafIndex& leafIndex;
    const Ray& ray;
    Intersection& isect;
    RaySlabs slabs;
    const Transform* cachedTransform = nullptr;
    ObjectRay cachedRay;
    TestedObjects tested;
    bool unordered = false;
};

// The plain rule, kept for leaves where a NaN distance turned up: every entry in order, the
// strictly nearer hit replacing the current one.
bool Walk::visitLeafInOrder(const WalkNode& leaf, double tmax) {
    bool found = false;
    for (std::uint32_t p = leaf.firstObject; p < leaf.firstObject + leaf.objectCount; ++p) {
        Intersection candidate;
        if (test(*leafObjects[p], candidate) && isNearer(found, candidate.t, isect.t)) {
            isect = candidate;
            found = true;
        }
    }
    return found && isect.t <= tmax + HitEpsilon;
}

bool Walk::visitLeaf(const WalkNode& leaf, double tmax) {
    // The strictly nearest hit among the leaf's objects; the earlier object keeps a tie. Every
    // hit lies inside its object's box (with a margin far above the rounding of the box test),
    // so an object the ray misses, or enters beyond the best hit so far or beyond the
    // acceptance limit, cannot change the answer and is not tested.
    const double acceptance = tmax + HitEpsilon;
    bool found = false;
    unordered = false;
    double entries[LeafIndex::MinEntries];  // leaves with more entries are indexed
    leafBoxes.entryDistances(slabs, leaf.firstObject, leaf.objectCount, entries);
    for (std::uint32_t j = 0; j < leaf.objectCount; ++j) {
        const double limit = found && isect.t < acceptance ? isect.t : acceptance;
        if (entries[j] > limit) {
            continue;
        }
        Intersection candidate;
        if (test(*leafObjects[leaf.firstObject + j], candidate) &&
            isNearer(found, candidate.t, isect.t)) {
            isect = candidate;
            found = true;
        }
    }
    if (unordered) {
        return visitLeafInOrder(leaf, tmax);
    }
    // Accept only hits inside this cell's stretch (a hit beyond it may lose to an object of a
    // later cell); nothing bounds it from below.
    return found && isect.t <= acceptance;
}

template <bool Regular>
bool Walk::visitIndexedLeaf(const WalkNode& leaf, double tmax) {
    // The same answer as visitLeaf, found through the leaf's hierarchy, near side first.
    // Entries are numbered in leaf order, so a tie goes to the lower number.
    const LeafIndex::Leaf& index = leafIndex.leaves[leaf.indexed];
    const double acceptance = tmax + HitEpsilon;
    bool found = false;
    std::uint32_t best = 0;
    unordered = false;
    auto limit = [&] { return found && isect.t < acceptance ? isect.t : acceptance; };
    auto consider = [&](std::uint32_t position) {
        Intersection candidate;
        if (test(*leafObjects[position], candidate) &&
            (!found || candidate.t < isect.t || (candidate.t == isect.t && position < best))) {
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

    if (index.root != LeafIndex::NoRoot) {
        std::uint32_t stack[64];
        int depth = 0;
        stack[depth++] = index.root;
        while (depth > 0) {
            const std::uint32_t at = stack[--depth];
            const LeafIndex::Node& node = leafIndex.nodes[at];
            if (enters<Regular>(slabs, node.box) > limit()) {
                continue;
            }
            if (node.isLeaf()) {
                for (std::uint32_t k = node.index; k < node.index + node.count; ++k) {
                    if (enters<Regular>(slabs, leafBoxes[slot[k]]) <= limit()) {
                        consider(slot[k]);
                    }
                }
                continue;
            }
            // The first child follows its parent; push the far one first.
            const bool firstIsNear = slabs.direction[node.axis] >= 0;
            stack[depth++] = firstIsNear ? node.index : at + 1;
            stack[depth++] = firstIsNear ? at + 1 : node.index;
        }
    }
    if (unordered) {
        return visitLeafInOrder(leaf, tmax);
    }
    return found && isect.t <= acceptance;
}

template <bool Regular>
bool Walk::visit(std::uint32_t root, double tmin, double tmax) {
    // Cells still to visit, with their stretch of the ray; the nearest is on top.
    struct Pending {
        std::uint32_t node;
        double tmin, tmax;
    };
    Pending stack[64];
    int depth = 0;
    stack[depth++] = {root, tmin, tmax};
    while (depth > 0) {
        Pending cell = stack[--depth];
        for (;;) {
            const WalkNode& node = nodes[cell.node];
            if (node.left == 0) {
                break;
            }
            const double s = node.split;
            const double o = slabs.origin[node.axis];
            const double d = slabs.direction[node.axis];

            // The near child is the one on the origin's side; an origin on the plane goes
            // where the ray points (left when parallel).
            std::uint32_t nearChild, farChild;
            if (s > o) {
                nearChild = node.left;
                farChild = node.right;
            } else if (s < o) {
                nearChild = node.right;
                farChild = node.left;
            } else {
                cell.node = d > 0 ? node.right : node.left;
                continue;
            }

            // Visit the cells the stretch crosses, nearest first: the far one waits.
            const double tS = distanceToPlane(s, o, d);
            if (cell.tmax < tS || tS < 0) {
                cell.node = nearChild;
            } else if (cell.tmin > tS) {
                cell.node = farChild;
            } else {
                stack[depth++] = {farChild, tS, cell.tmax};
                cell = {nearChild, cell.tmin, tS};
            }
        }
        const WalkNode& leaf = nodes[cell.node];
        const bool hit = leaf.indexed != LeafIndex::NoRoot
                             ? visitIndexedLeaf<Regular>(leaf, cell.tmax)
                             : visitLeaf(leaf, cell.tmax);
        if (hit) {
            return true;
        }
    }
    return false;
}

}  // namespace

void BspTree::build(const std::vector<SceneObject*>& input, std::uint16_t depthLimit,
                    std::uint32_t leafObjectLimit, const BoundingBox& cellBounds) {
    nodes.clear();
    leafObjects.clear();
    leafBoxes.clear();
    leafIndex.clear();
    walkNodes.clear();
    objects = &input;
    maxDepth = depthLimit;
    leafSize = leafObjectLimit;
    bounds = cellBounds;
    // Only objects with a box can enter a cell.
    candidates.clear();
    for (const SceneObject* object : input) {
        if (object->hasBoundingBox()) {
            candidates.push_back(object);
        }
    }
    // Sized up front: the lists of the nodes on the current path must stay where they are.
    scratch.assign(static_cast<std::size_t>(maxDepth) + 1, {});
    buildNode(bounds, 0, 0);
    scratch = {};
    nodes.shrink_to_fit();

    // The leaves' lists, allocated once at their final size: the largest arrays of a big scene.
    leafObjects.reserve(leafCandidates.size());
    leafBoxes.reserve(leafCandidates.size());
    for (const std::uint32_t i : leafCandidates) {
        leafObjects.push_back(candidates[i]);
        leafBoxes.push_back(preTestBox(*candidates[i]));
    }
    leafCandidates = {};
    candidates = {};
    std::uint32_t indexNodes = 0, indexEntries = 0, indexedLeaves = 0;
    for (const BspNode& node : nodes) {
        if (node.isLeaf() && node.objectCount > LeafIndex::MinEntries) {
            indexNodes += LeafIndex::nodesFor(node.objectCount);
            indexEntries += node.objectCount;
            ++indexedLeaves;
        }
    }
    leafIndex.reserve(indexNodes, indexEntries, indexedLeaves);
    for (BspNode& node : nodes) {
        if (node.isLeaf() && node.objectCount > LeafIndex::MinEntries) {
            node.indexed = leafIndex.add(leafBoxes, node.firstObject, node.objectCount);
        }
    }
    leafIndex.shrink_to_fit();
    walkNodes.reserve(nodes.size());
    for (const BspNode& node : nodes) {
        walkNodes.push_back({node.split, node.left, node.right, node.firstObject, node.objectCount,
                             node.indexed, node.axis});
    }
}

std::uint32_t BspTree::buildNode(const BoundingBox& cell, std::uint16_t axis, std::uint32_t depth) {
    // The node's objects: those of the parent (every candidate at the root) whose boxes touch
    // the cell, in the parent's order.
    std::vector<std::uint32_t>& mine = scratch[depth];
    mine.clear();
    if (depth == 0) {
        for (std::uint32_t i = 0; i < candidates.size(); ++i) {
            if (overlaps(candidates[i]->bounds, cell)) {
                mine.push_back(i);
            }
        }
    } else {
        for (const std::uint32_t i : scratch[depth - 1]) {
            if (overlaps(candidates[i]->bounds, cell)) {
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
        nodes[index].firstObject = static_cast<std::uint32_t>(leafCandidates.size());
        nodes[index].objectCount = static_cast<std::uint32_t>(mine.size());
        leafCandidates.insert(leafCandidates.end(), mine.begin(), mine.end());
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
    return walk.run(nodeIndex, tmin, tmax);
}

double BspTree::planeDistance(const BspNode& node, const Ray& ray) {
    return distanceToPlane(node.split, ray.origin[node.axis], ray.direction[node.axis]);
}
